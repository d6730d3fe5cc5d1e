// The listing's block: the slots first, then the names, each followed by a
// NUL. Slots are read and written field by field with memcpy, so the block
// needs no alignment beyond what new[] gives.
#include "folders/DirEntryArray.h"

#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace {

// The first block of a growing listing: most folders hold a few entries.
const size_t kFirstSlots = 8;
const size_t kFirstNameBytes = 128;
// Name offsets and byte counts are stored as uint32_t, so the names of one listing cannot pass
// this total.
const size_t kMaxBytes = std::numeric_limits<uint32_t>::max();

// Doubles until needed fits, starting from first when nothing is allocated yet: a capacity of 128
// with 420 needed goes to 256, then 512.
size_t grown(size_t capacity, size_t needed, size_t first) {
    size_t next = capacity ? capacity * 2 : first;
    while (next < needed) next *= 2;
    return next;
}

}  // namespace

DirEntryArray::DirEntryArray(std::initializer_list<DirEntry> entries) {
    for (const DirEntry& e : entries) push_back(e);
    shrink_to_fit();
}

DirEntryArray::DirEntryArray(const DirEntryArray& other) {
    if (other.count_ == 0) return;
    block_.reset(new char[size_t(other.count_) * kSlotBytes + other.nameBytes_]);
    std::memcpy(block_.get(), other.block_.get(), size_t(other.count_) * kSlotBytes);
    // The source's names start after its full slot capacity, but here they follow directly after
    // the used slots, so the two parts are copied separately.
    std::memcpy(block_.get() + size_t(other.count_) * kSlotBytes, other.names(), other.nameBytes_);
    count_ = slotCapacity_ = other.count_;
    nameBytes_ = nameCapacity_ = other.nameBytes_;
}

DirEntryArray& DirEntryArray::operator=(const DirEntryArray& other) {
    // The copy is built before anything here changes, so a failed allocation leaves this listing
    // as it was.
    if (this != &other) *this = DirEntryArray(other);
    return *this;
}

// The counts and capacities are zeroed along with the block, so the source is left as a valid
// empty listing that can grow again.
DirEntryArray::DirEntryArray(DirEntryArray&& other) noexcept
    : block_(std::move(other.block_)),
      count_(std::exchange(other.count_, 0)),
      nameBytes_(std::exchange(other.nameBytes_, 0)),
      slotCapacity_(std::exchange(other.slotCapacity_, 0)),
      nameCapacity_(std::exchange(other.nameCapacity_, 0)) {}

DirEntryArray& DirEntryArray::operator=(DirEntryArray&& other) noexcept {
    if (this != &other) {
        block_ = std::move(other.block_);
        count_ = std::exchange(other.count_, 0);
        nameBytes_ = std::exchange(other.nameBytes_, 0);
        slotCapacity_ = std::exchange(other.slotCapacity_, 0);
        nameCapacity_ = std::exchange(other.nameCapacity_, 0);
    }
    return *this;
}

// Fields sit at bytes 0, 4 and 12 of a 20-byte slot; setSlot must use the same layout.
DirEntryArray::Slot DirEntryArray::slot(size_t index) const {
    const char* at = block_.get() + index * kSlotBytes;
    Slot s;
    std::memcpy(&s.nameOffset, at, sizeof s.nameOffset);
    std::memcpy(&s.size, at + sizeof s.nameOffset, sizeof s.size);
    std::memcpy(&s.diskBytes, at + sizeof s.nameOffset + sizeof s.size, sizeof s.diskBytes);
    return s;
}

void DirEntryArray::setSlot(size_t index, const Slot& s) {
    char* at = block_.get() + index * kSlotBytes;
    std::memcpy(at, &s.nameOffset, sizeof s.nameOffset);
    std::memcpy(at + sizeof s.nameOffset, &s.size, sizeof s.size);
    std::memcpy(at + sizeof s.nameOffset + sizeof s.size, &s.diskBytes, sizeof s.diskBytes);
}

// The length comes from where the next name starts, or from nameBytes_ for the last entry, less
// the NUL. With names "ab" and "c" the offsets are 0 and 3 and nameBytes_ is 5, giving lengths 2
// and 1. The index must be below count_.
DirEntry DirEntryArray::operator[](size_t index) const {
    const Slot s = slot(index);
    const uint32_t end = index + 1 < count_ ? slot(index + 1).nameOffset : nameBytes_;
    return DirEntry{std::string_view(names() + s.nameOffset, end - s.nameOffset - 1), s.size, s.diskBytes};
}

void DirEntryArray::push_back(const DirEntry& entry) {
    const size_t nameSize = entry.name.size() + 1;
    // Compared by subtraction so that the sum cannot overflow.
    if (nameSize > kMaxBytes - nameBytes_ || count_ == std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
    const bool slotsFull = count_ == slotCapacity_;
    const bool namesFull = nameSize > nameCapacity_ - nameBytes_;
    if (slotsFull || namesFull) {
        const size_t slots = slotsFull ? grown(slotCapacity_, size_t(count_) + 1, kFirstSlots) : slotCapacity_;
        size_t bytes = namesFull ? grown(nameCapacity_, nameBytes_ + nameSize, kFirstNameBytes) : nameCapacity_;
        // The limit check above ensures the needed bytes still fit after this cut.
        if (bytes > kMaxBytes) bytes = kMaxBytes;
        regrow(slots, bytes);
    }
    setSlot(count_, Slot{nameBytes_, entry.size, entry.diskBytes});
    // Computed only after a possible regrow, which changes both the block and where the names
    // begin.
    char* name = block_.get() + size_t(slotCapacity_) * kSlotBytes + nameBytes_;
    // An empty view may hold a null pointer, which memcpy must not be given.
    if (!entry.name.empty()) std::memcpy(name, entry.name.data(), entry.name.size());
    name[entry.name.size()] = '\0';
    nameBytes_ += uint32_t(nameSize);
    ++count_;
}

void DirEntryArray::clear() {
    count_ = 0;
    nameBytes_ = 0;
}

void DirEntryArray::shrink_to_fit() {
    if (count_ == slotCapacity_ && nameBytes_ == nameCapacity_) return;
    if (count_ == 0) {
        *this = DirEntryArray();
        return;
    }
    regrow(count_, nameBytes_);
}

size_t DirEntryArray::capacityBytes() const { return size_t(slotCapacity_) * kSlotBytes + nameCapacity_; }

// Both capacities must cover what is in use. The new block is allocated first, so a throw changes
// nothing.
void DirEntryArray::regrow(size_t slotCapacity, size_t nameCapacity) {
    std::unique_ptr<char[]> block(new char[slotCapacity * kSlotBytes + nameCapacity]);
    if (count_ > 0) {
        std::memcpy(block.get(), block_.get(), size_t(count_) * kSlotBytes);
        // names() depends on the old block and slotCapacity_, so this copy must come before they
        // are replaced. Going from 8 to 16 slots moves the names from byte 160 to byte 320.
        std::memcpy(block.get() + slotCapacity * kSlotBytes, names(), nameBytes_);
    }
    block_ = std::move(block);
    slotCapacity_ = uint32_t(slotCapacity);
    nameCapacity_ = uint32_t(nameCapacity);
}
