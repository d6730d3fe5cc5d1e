// DirEntryArray: the entries one listing returns, in the system's order,
// kept compact. A world holds one listing per room for as long as it runs,
// so per entry it keeps twenty bytes (where the name starts, the whole
// 64-bit apparent size and disk usage) and the name's bytes with a NUL, all
// in one block per listing: no allocation
// per name, and nothing at all for an empty listing. Names never move once
// the listing is complete (a copy or a shrink makes a new block, so a view
// into the old one dies with it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>

#include "folders/DirEntry.h"

class DirEntryArray {
public:
    // Walks the entries in order, handing each out by value.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = DirEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = const DirEntry*;
        using reference = DirEntry;

        const_iterator(const DirEntryArray* array, size_t index) : array_(array), index_(index) {}
        DirEntry operator*() const { return (*array_)[index_]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }
        bool operator!=(const const_iterator& other) const { return index_ != other.index_; }

    private:
        const DirEntryArray* array_;
        size_t index_;
    };

    DirEntryArray() = default;
    DirEntryArray(std::initializer_list<DirEntry> entries);
    // A copy holds exactly what it lists, with no room to grow.
    DirEntryArray(const DirEntryArray& other);
    DirEntryArray& operator=(const DirEntryArray& other);
    DirEntryArray(DirEntryArray&& other) noexcept;
    DirEntryArray& operator=(DirEntryArray&& other) noexcept;
    ~DirEntryArray() = default;

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    DirEntry operator[](size_t index) const;
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, count_); }

    // Copies the name in; the block grows by doubling. Throws std::bad_alloc
    // when memory runs out or a listing would pass 4 GiB of names.
    void push_back(const DirEntry& entry);
    // Empties the listing; the block is kept for the next one.
    void clear();
    // Gives back the growth slack: the block then holds exactly the listing.
    void shrink_to_fit();
    // Bytes of the block (what the listing costs beyond the object itself).
    size_t capacityBytes() const;

private:
    // One entry: where its name starts among the names (it ends with the
    // NUL before the next entry's name), and its sizes. Stored packed,
    // kSlotBytes apiece, so a size needs no padding next to the offset.
    struct Slot {
        uint32_t nameOffset;  // bytes from the start of the names
        uint64_t size;        // as DirEntry::size
        uint64_t diskBytes;   // as DirEntry::diskBytes
    };
    static constexpr size_t kSlotBytes = sizeof(uint32_t) + 2 * sizeof(uint64_t);
    Slot slot(size_t index) const;
    void setSlot(size_t index, const Slot& s);
    const char* names() const { return block_.get() + size_t(slotCapacity_) * kSlotBytes; }
    // Moves the listing into a new block with room for the given counts.
    void regrow(size_t slotCapacity, size_t nameCapacity);

    std::unique_ptr<char[]> block_;  // slotCapacity_ slots, then nameCapacity_ bytes of names
    uint32_t count_ = 0;
    uint32_t nameBytes_ = 0;  // used, NULs included
    uint32_t slotCapacity_ = 0;
    uint32_t nameCapacity_ = 0;
};
