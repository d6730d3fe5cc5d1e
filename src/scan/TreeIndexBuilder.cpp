// The depth-first hand-over, the blocks it leaves, and the walk that turns
// them into the index's arrays.
#include "scan/TreeIndexBuilder.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

namespace {

// The index's own bounds (see TreeIndex.cpp): entries and name bytes stay
// below 32 bits, folder ids below the flag bits of their word.
const uint64_t kLimit32 = 0xFFFFFFF0u;
// Block ids stay under the same bound: closeFolder() keeps them in the same masked bits until
// build() replaces them with folder ids.
const uint64_t kFolderLimit = 0x3FFFFFF0u;

// Asks the system to back the whole huge pages inside a large block with
// huge pages: it is filled once, front to back, and a page fault for every
// 4 KiB would cost more than the filling.
void adviseHugePages(void* data, size_t bytes) {
    // For example, 8 MiB starting at address 5 MiB is 1 MiB past a boundary: first becomes 6 MiB,
    // and of the 7 MiB left, whole covers 6 MiB, up to 12 MiB.
    const size_t kHugePageBytes = size_t(2) << 20;
    char* const start = static_cast<char*>(data);
    const size_t misaligned = reinterpret_cast<uintptr_t>(start) % kHugePageBytes;
    char* const first = misaligned ? start + (kHugePageBytes - misaligned) : start;
    // A block that ends before the first boundary holds no whole huge page, and the subtraction
    // below would wrap around.
    if (bytes <= size_t(first - start)) return;
    const size_t whole = (bytes - size_t(first - start)) / kHugePageBytes * kHugePageBytes;
    // The result is ignored because this is advice: the block is filled the same way without it.
    if (whole > 0) ::madvise(first, whole, MADV_HUGEPAGE);
}

}  // namespace

// Clearing keeps the buffers' capacity, so the next folder opened at this depth seldom has to
// allocate.
void TreeIndexBuilder::OpenFolder::clear() {
    files.clear();
    fileDisk.clear();
    fileNames.clear();
    folders.clear();
    folderDisk.clear();
    folderNames.clear();
    links.clear();
    unreadable = false;
}

// entryCount_ leaves out the root, which takes entry 0 of the index, so the next entry would land
// at entryCount_ + 1. Bounding the end of the names keeps every name offset within 32 bits.
bool TreeIndexBuilder::fits(size_t nameLength) const {
    return entryCount_ + 1 < kLimit32 && nameBytes_ + nameLength < kLimit32;
}

bool TreeIndexBuilder::openFolder(std::string_view name, uint64_t ownSize, uint64_t ownDiskBytes, bool unreadable) {
    // Checked before anything is touched, so a refusal leaves the builder as it was. The root
    // skips the check: it adds no name, and folderCount_ starts at 1 to cover it.
    if (depth_ > 0 && (!fits(name.size()) || folderCount_ + 1 >= kFolderLimit)) return false;
    // Growing open_ may move its elements, so this comes before the reference to the parent is
    // taken.
    if (open_.size() == depth_) open_.emplace_back();
    if (depth_ == 0) {
        rootSize_ = ownSize;
        rootDisk_ = ownDiskBytes;
    } else {
        OpenFolder& parent = open_[depth_ - 1];
        // The name offset counts within the parent's folder names alone for now, and the full
        // parent mask holds the place of the block id that closeFolder() writes.
        parent.folders.push_back(
            Entry{ownSize, uint32_t(parent.folderNames.size()), TreeIndex::kFolderFlag | TreeIndex::kParentMask});
        parent.folderDisk.push_back(ownDiskBytes);
        parent.folderNames.append(name);
        ++entryCount_;
        ++folderCount_;
        nameBytes_ += name.size();
    }
    open_[depth_].clear();
    open_[depth_].unreadable = unreadable;
    ++depth_;
    return true;
}

bool TreeIndexBuilder::addFile(std::string_view name, uint64_t size, uint64_t diskBytes, uint32_t links, uint64_t inode,
                               uint64_t device) {
    if (depth_ == 0 || !fits(name.size())) return false;
    OpenFolder& folder = open_[depth_ - 1];
    // Recorded before the file itself is added, while files.size() is still the index this file
    // will get.
    if (links > 1) folder.links.push_back(OpenFolder::Link{uint32_t(folder.files.size()), links, inode, device});
    // Without the folder flag the entry is a file, which is how build() tells the two apart.
    folder.files.push_back(Entry{size, uint32_t(folder.fileNames.size()), 0});
    folder.fileDisk.push_back(diskBytes);
    folder.fileNames.append(name);
    ++entryCount_;
    nameBytes_ += name.size();
    return true;
}

void TreeIndexBuilder::closeFolder() {
    if (depth_ == 0) return;
    OpenFolder& folder = open_[depth_ - 1];
    // Subfolders have closed before their parent, so their block ids are lower than this one.
    const auto blockId = uint32_t(blocks_.size());
    Block block{entries_.size(),
                names_.size(),
                uint32_t(folder.files.size()),
                uint32_t(folder.folders.size()),
                0,
                TreeIndex::FolderState::Listed};
    if (folder.unreadable && folder.files.empty() && folder.folders.empty())
        block.state = TreeIndex::FolderState::Unreadable;
    // Names run on from the files into the subfolders, as in the index.
    const auto fileNameBytes = uint32_t(folder.fileNames.size());
    // With 10 bytes of file names, a subfolder's name at offset 4 moves to offset 14 of the
    // block's names.
    for (Entry& sub : folder.folders) sub.nameOffset += fileNameBytes;
    auto disks = [this](const std::vector<uint64_t>& bytes) {
        for (const uint64_t b : bytes) {
            // Rounds up, so 1025 bytes take 3 blocks of 512. Adding the remainder's block
            // separately avoids the overflow that adding 511 first could cause near the top of the
            // range.
            const uint64_t count = b / TreeIndex::kDiskBlockBytes + (b % TreeIndex::kDiskBlockBytes != 0 ? 1 : 0);
            // diskBlocks_ grows in step with entries_, so its size before the push is this entry's
            // position there. The exact bytes are kept here, as the 32-bit word below then holds
            // just the marker.
            if (count >= TreeIndex::kLargeDiskBlocks) largeDisk_.emplace_back(diskBlocks_.size(), b);
            diskBlocks_.push_back(count >= TreeIndex::kLargeDiskBlocks ? TreeIndex::kLargeDiskBlocks : uint32_t(count));
        }
    };
    entries_.append(folder.files.data(), folder.files.size());
    entries_.append(folder.folders.data(), folder.folders.size());
    disks(folder.fileDisk);
    disks(folder.folderDisk);
    names_.append(folder.fileNames.data(), folder.fileNames.size());
    names_.append(folder.folderNames.data(), folder.folderNames.size());
    // Files come first in the block, so a link's index into files is also its offset from the
    // block's first entry.
    for (const OpenFolder::Link& link : folder.links)
        links_.push_back(BlockLink{blockId, link.file, link.links, link.inode, link.device});
    blocks_.push_back(block);
    --depth_;
    // This folder's entry in its parent (the parent's last subfolder so
    // far) learns where its block is.
    if (depth_ > 0) open_[depth_ - 1].folders.back().parentAndFlags = TreeIndex::kFolderFlag | blockId;
}

bool TreeIndexBuilder::build(TreeIndex& index) {
    if (depth_ != 0 || blocks_.empty()) return false;
    // Frees the gathering buffers before the index's arrays are reserved, to keep the peak of
    // memory down.
    open_ = std::vector<OpenFolder>();
    {
        std::lock_guard<std::mutex> lock(index.mutex_);
        if (index.entries_.size() != 1 || index.folders_.size() != 1 ||
            index.folders_[0].state != TreeIndex::FolderState::Pending)
            return false;
        try {
            // Reserved, not filled: the pages are touched only as the walk
            // writes them, while it gives back the chunks it has read.
            index.entries_.reserve(entryCount_ + 1);
            index.diskBlocks_.reserve(entryCount_ + 1);
            index.names_.reserve(nameBytes_);
            // The walk holds a reference into folders_ while it appends to it, so the full count
            // is reserved up front; growth midway could leave that reference dangling.
            // folderCount_ already includes the root.
            index.folders_.reserve(folderCount_);
            index.sortedSubfolders_.reserve(folderCount_);
            index.largeDisk_.reserve(largeDisk_.size() + 1);
            index.linkedFiles_.reserve(links_.size());
            index.pendingLinks_.reserve(links_.size());
            adviseHugePages(index.entries_.data(), index.entries_.capacity() * sizeof(Entry));
            adviseHugePages(index.diskBlocks_.data(), index.diskBlocks_.capacity() * sizeof(uint32_t));
            adviseHugePages(index.names_.data(), index.names_.capacity());
        } catch (const std::bad_alloc&) {
            return false;
        }
        index.entries_[0].size = rootSize_;
        index.setDiskBytes(0, rootDisk_);
        // The root closes last, so its block is the last one. No parent entry points to it, so its
        // owner is set here.
        blocks_.back().owner = TreeIndex::kRootFolder;
        auto largeAt = largeDisk_.end();
        auto linkAt = links_.end();
        // Walking backwards gives a block its owner before it is reached. Say the root holds A and
        // B, and A holds C: the closing order C, A, B, root makes blocks 0 to 3. The root's block
        // gives A id 1 and B id 2, block 2 has nothing to give, and block 1 gives C id 3.
        for (size_t b = blocks_.size(); b-- > 0;) {
            const Block& block = blocks_[b];
            TreeIndex::Folder& folder = index.folders_[block.owner];
            folder.state = block.state;
            // An unreadable folder's block has no entries or names to copy; its own sizes are
            // already in its entry.
            if (block.state != TreeIndex::FolderState::Listed) continue;
            const uint32_t count = block.files + block.folders;
            // A block's names end where the next block's begin. That start is still in blocks_
            // although the names there have been given back.
            const uint64_t nameEnd = b + 1 < blocks_.size() ? blocks_[b + 1].firstName : names_.size();
            const auto first = uint32_t(index.entries_.size());
            const auto namesStart = uint32_t(index.names_.size());
            folder.firstChild = first;
            folder.fileCount = block.files;
            folder.folderCount = block.folders;
            // The loop below adds just this folder's subfolders, so their ids run on from here
            // without gaps.
            folder.firstSubfolder = uint32_t(index.folders_.size());
            for (uint32_t k = 0; k < count; ++k) {
                Entry entry = entries_[block.firstEntry + k];
                entry.nameOffset += namesStart;
                if (entry.parentAndFlags & TreeIndex::kFolderFlag) {
                    const auto id = uint32_t(index.folders_.size());
                    // The masked bits still hold the subfolder's block id. They must be read here,
                    // before the entry's parent is written over them.
                    blocks_[entry.parentAndFlags & TreeIndex::kParentMask].owner = id;
                    index.folders_.push_back(
                        TreeIndex::Folder{0, 0, first + k, 0, 0, 0, 0, 0, 0, 0, TreeIndex::FolderState::Pending});
                    index.sortedSubfolders_.push_back(id);
                    entry.parentAndFlags = TreeIndex::kFolderFlag | block.owner;
                } else {
                    entry.parentAndFlags = block.owner;
                }
                index.entries_.push_back(entry);
                index.diskBlocks_.push_back(diskBlocks_[block.firstEntry + k]);
            }
            names_.forEachRun(block.firstName, size_t(nameEnd - block.firstName),
                              [&index](const char* run, size_t n) { index.names_.append(run, n); });
            // Disk usage past the blocks' range, and hard links, come in
            // the blocks' closing order: walked back from the end as well.
            const auto firstLarge =
                std::lower_bound(largeDisk_.begin(), largeAt, std::make_pair(block.firstEntry, uint64_t(0)));
            // An entry at 507 in a block starting at 500 becomes entry 48 when the block's first
            // entry lands at 41.
            for (auto at = firstLarge; at != largeAt; ++at)
                index.largeDisk_.emplace_back(uint32_t(first + (at->first - block.firstEntry)), at->second);
            // What lies from here on is used up, so the search for the next, earlier block stops
            // here.
            largeAt = firstLarge;
            auto firstLink = linkAt;
            while (firstLink != links_.begin() && (firstLink - 1)->block == b) --firstLink;
            for (auto at = firstLink; at != linkAt; ++at) {
                const uint32_t entry = first + at->file;
                index.linkedFiles_.push_back(TreeIndex::LinkedFile{entry, at->links, at->inode});
                index.pendingLinks_.push_back(TreeIndex::PendingLink{at->device, at->inode, entry});
            }
            linkAt = firstLink;
            // Subfolders sorted by name, for lookups by path.
            std::sort(index.sortedSubfolders_.begin() + long(folder.firstSubfolder), index.sortedSubfolders_.end(),
                      [&index](uint32_t a, uint32_t c) {
                          // Compares through the index, so the entries and names must have been
                          // copied first. The sort reorders the list of ids, not the ids
                          // themselves.
                          return index.nameOf(index.folders_[a].entry) < index.nameOf(index.folders_[c].entry);
                      });
            // The blocks still to be walked lie before these positions, so nothing given back here
            // is read again.
            entries_.releaseFrom(block.firstEntry);
            diskBlocks_.releaseFrom(block.firstEntry);
            names_.releaseFrom(block.firstName);
        }
    }
    // Assigning an empty vector frees the memory, where clear() would keep it through finish().
    blocks_ = std::vector<Block>();
    links_ = std::vector<BlockLink>();
    largeDisk_ = std::vector<std::pair<uint64_t, uint64_t>>();
    // Comes after the last block, when each folder has its children, and after the lock taken
    // above is released.
    index.finish();
    return true;
}
