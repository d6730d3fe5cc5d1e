// The index's records, its lookups and the totals worked out at the end.
#include "scan/TreeIndex.h"

#include "scan/NamePattern.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <utility>

namespace {

// Ids and offsets are 32-bit to keep the records small; the index stops
// growing below this, far past any tree the viewer can show.
const uint64_t kLimit32 = 0xFFFFFFF0u;
// Folder ids share their word with two flags.
const uint64_t kFolderLimit = 0x3FFFFFF0u;
// Below this many records the index is never compacted: small trees keep
// their dead blocks, which cost little.
const size_t kCompactMinEntries = 4096;

// Grows a vector's capacity geometrically to hold `needed` (reserve alone
// would grow it by exactly what each folder adds, copying it every time).
template <typename Container>
void reserveFor(Container& container, size_t needed) {
    // Capacity at least doubles: one of 100 asked for 101 becomes 200, while one asked for 500
    // becomes 500. When the room is already there, nothing moves and references into the container
    // stay valid.
    if (container.capacity() >= needed) return;
    container.reserve(std::max(needed, container.capacity() * 2));
}

// The bytes reserveFor(container, needed) would newly take: the grown
// block, held beside the old one while the values move.
template <typename Container>
size_t growthFor(const Container& container, size_t needed) {
    // The whole new block is counted, not the difference: 100 four-byte records asked to hold 101
    // grow to 200, so 800 bytes. This has to follow the same growth rule as reserveFor, or the
    // memory bound would judge another size than the one taken.
    if (container.capacity() >= needed) return 0;
    return std::max(needed, container.capacity() * 2) * sizeof(container[0]);
}

}  // namespace

// No length is stored: a name runs to the next record's offset, the last one to the end of names_.
// So names must lie in names_ in the order of their records, and whoever drops or rewrites records
// must keep the offsets ascending.
size_t TreeIndex::nameLength(uint32_t entry) const {
    const size_t end = entry + 1 < entries_.size() ? entries_[entry + 1].nameOffset : names_.size();
    return end - entries_[entry].nameOffset;
}

// The view points into names_ itself. It is good only under the lock and until names_ is next
// changed, so callers copy the name or finish with the view first.
std::string_view TreeIndex::nameOf(uint32_t entry) const {
    return std::string_view(names_.data() + entries_[entry].nameOffset, nameLength(entry));
}

uint64_t TreeIndex::diskBytesOf(uint32_t entry) const {
    // kLargeDiskBlocks is a marker here, not a count: it sends the lookup to largeDisk_, which is
    // sorted by entry. Searching for the pair (entry, 0) lands on that entry's row whatever its
    // bytes are, as no byte count sorts before 0.
    if (diskBlocks_[entry] != kLargeDiskBlocks) return uint64_t(diskBlocks_[entry]) * kDiskBlockBytes;
    const auto at = std::lower_bound(largeDisk_.begin(), largeDisk_.end(), std::make_pair(entry, uint64_t(0)));
    return at != largeDisk_.end() && at->first == entry ? at->second : 0;
}

// Below kLargeDiskBlocks the bytes are rounded up to whole blocks; past it
// they are kept exactly in largeDisk_. Without memory for that (the caller
// reserves when it can), the entry keeps the largest block count instead.
void TreeIndex::setDiskBytes(uint32_t entry, uint64_t bytes) {
    // Divides and then looks at the remainder, as adding a block less one byte first could
    // overflow for sizes near the top of the range. One byte past a whole number of blocks counts
    // as one block more.
    const uint64_t blocks = bytes / kDiskBlockBytes + (bytes % kDiskBlockBytes != 0 ? 1 : 0);
    const auto at = std::lower_bound(largeDisk_.begin(), largeDisk_.end(), std::make_pair(entry, uint64_t(0)));
    const bool listed = at != largeDisk_.end() && at->first == entry;
    if (blocks < kLargeDiskBlocks) {
        diskBlocks_[entry] = uint32_t(blocks);
        // An entry that was large and no longer is gives up its row, so largeDisk_ has rows only
        // where the marker asks for them.
        if (listed) largeDisk_.erase(at);
        return;
    }
    diskBlocks_[entry] = kLargeDiskBlocks;
    if (listed) {
        at->second = bytes;
        return;
    }
    try {
        largeDisk_.insert(at, std::make_pair(entry, bytes));
    } catch (const std::bad_alloc&) {
        diskBlocks_[entry] = kLargeDiskBlocks - 1;
    }
}

TreeIndex::TreeIndex() {
    // The root is entry 0 and folder 0, with an empty name and no parent. It starts Pending and is
    // the only folder there is, so the first listing taken has to be the root's.
    entries_.push_back(Entry{0, 0, kNoParent | kFolderFlag});
    diskBlocks_.push_back(0);
    folders_.push_back(Folder{0, 0, 0, 1, 0, 0, 1, 0, 0, 0, FolderState::Pending});
    // sortedSubfolders_ gets one place per folder, the root's included. That keeps it as long as
    // folders_, so one firstSubfolder serves as a folder id and as a position in this list.
    sortedSubfolders_.push_back(kRootFolder);
}

bool TreeIndex::addListing(uint32_t folder, const FolderListing& listing, uint32_t& firstSubfolder) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The work is in the Locked form because takeInSubtrees calls it with the mutex already held,
    // and a std::mutex can't be locked twice by one thread.
    return addListingLocked(folder, listing, firstSubfolder);
}

bool TreeIndex::addListingLocked(uint32_t folder, const FolderListing& listing, uint32_t& firstSubfolder) {
    // A folder takes one listing in its life. A second one, or one for a folder already marked
    // unreadable, vanished or skipped, is refused with nothing changed.
    if (folder >= folders_.size() || folders_[folder].state != FolderState::Pending) return false;
    const size_t newEntries = listing.files.size() + listing.folders.size();
    // Checked in 64 bits before anything is added, since the counts and offsets below are cut to
    // 32 bits and a folder id has to leave room for the flags in its word.
    if (entries_.size() + newEntries > kLimit32 || names_.size() + listing.names.size() > kLimit32 ||
        folders_.size() + listing.folders.size() > kFolderLimit)
        return false;
    size_t linked = 0;
    for (const FolderListing::Item& item : listing.files) linked += item.links > 1 ? 1 : 0;
    // Everything that can fail to allocate happens before the first change.
    size_t largeDisks = 1;  // the folder's own, at most
    for (const FolderListing::Item& item : listing.files) {
        if (item.diskBytes >= uint64_t(kLargeDiskBlocks) * kDiskBlockBytes) ++largeDisks;
    }
    // The sizes asked here must match the reserveFor calls below one for one. sortedSubfolders_ is
    // measured by folders_.size() because the two always have the same length.
    const size_t growth =
        growthFor(linkedFiles_, linkedFiles_.size() + linked) + growthFor(entries_, entries_.size() + newEntries) +
        growthFor(diskBlocks_, entries_.size() + newEntries) + growthFor(largeDisk_, largeDisk_.size() + largeDisks) +
        growthFor(folders_, folders_.size() + listing.folders.size()) +
        growthFor(sortedSubfolders_, folders_.size() + listing.folders.size()) +
        growthFor(names_, names_.size() + listing.names.size()) +
        growthFor(pendingLinks_, pendingLinks_.size() + listing.linkedFiles.size());
    if (passesMemoryLimitLocked(growth)) {
        // The folder stays Pending and the index stays usable as it was: finish() can still total
        // what was read, and memoryShort() tells that the tree is incomplete.
        memoryShort_ = true;
        return false;
    }
    // A failure halfway may leave some containers with more capacity, but none with other
    // contents, so returning false here still means that nothing was added.
    try {
        reserveFor(linkedFiles_, linkedFiles_.size() + linked);
        reserveFor(entries_, entries_.size() + newEntries);
        reserveFor(diskBlocks_, entries_.size() + newEntries);
        reserveFor(largeDisk_, largeDisk_.size() + largeDisks);
        reserveFor(folders_, folders_.size() + listing.folders.size());
        reserveFor(sortedSubfolders_, folders_.size() + listing.folders.size());
        reserveFor(names_, names_.size() + listing.names.size());
        reserveFor(pendingLinks_, pendingLinks_.size() + listing.linkedFiles.size());
    } catch (const std::bad_alloc&) {
        memoryShort_ = true;
        return false;
    }

    // This reference is held while folders_ grows below. It stays valid only because the room was
    // reserved above, so no push_back moves the folders.
    Folder& parent = folders_[folder];
    // The sizes before the append are where the new block starts. With 10 entries so far, 3 files
    // and 2 subfolders, the files become entries 10 to 12 and the subfolders 13 and 14.
    parent.firstChild = uint32_t(entries_.size());
    parent.fileCount = uint32_t(listing.files.size());
    parent.folderCount = uint32_t(listing.folders.size());
    parent.firstSubfolder = uint32_t(folders_.size());
    for (const auto& [file, inode] : listing.linkedFiles)
        pendingLinks_.push_back(PendingLink{listing.device, inode, parent.firstChild + file});
    // Names go in the entries' order (files, then subfolders), so each
    // entry's name ends where the next one's begins.
    for (const FolderListing::Item& item : listing.files) {
        // Runs before the entry itself is pushed, so entries_.size() is the number that entry is
        // about to get. As new entries have the highest numbers, linkedFiles_ stays sorted by
        // entry, which children() searches by.
        if (item.links > 1) linkedFiles_.push_back(LinkedFile{uint32_t(entries_.size()), item.links, item.inode});
        entries_.push_back(Entry{item.size, uint32_t(names_.size()), folder});
        // The place has to exist before setDiskBytes writes to it; diskBlocks_ runs parallel to
        // entries_.
        diskBlocks_.push_back(0);
        setDiskBytes(uint32_t(entries_.size() - 1), item.diskBytes);
        names_.append(listing.names, item.nameOffset, item.nameLength);
    }
    for (const FolderListing::Item& item : listing.folders) {
        const auto entry = uint32_t(entries_.size());
        // A subfolder's own size is 0 for now. It is filled in when that folder's listing arrives
        // or when it is marked unreadable.
        entries_.push_back(Entry{0, uint32_t(names_.size()), folder | kFolderFlag});
        diskBlocks_.push_back(0);
        names_.append(listing.names, item.nameOffset, item.nameLength);
        // Subfolder entries and folder ids are made in step, so the k-th subfolder has the id
        // firstSubfolder + k and the entry firstChild + fileCount + k. children(), entryFacts()
        // and refreshFolder() work out ids and entries from this.
        folders_.push_back(Folder{0, 0, entry, 0, 0, 0, 0, 0, 0, 0, FolderState::Pending});
        sortedSubfolders_.push_back(uint32_t(folders_.size() - 1));
    }
    // Subfolders sorted by name, for lookups by path.
    std::sort(sortedSubfolders_.begin() + long(parent.firstSubfolder), sortedSubfolders_.end(),
              [this](uint32_t a, uint32_t b) { return nameOf(folders_[a].entry) < nameOf(folders_[b].entry); });
    // The folder's own entry was made with its parent's listing, so only its sizes are filled in
    // here. Its parent is not touched: totals wait for finish().
    entries_[parent.entry].size = listing.ownSize;
    setDiskBytes(parent.entry, listing.ownDiskBytes);
    parent.state = FolderState::Listed;
    firstSubfolder = parent.firstSubfolder;
    return true;
}

void TreeIndex::markNotListed(uint32_t folder, FolderState state, uint64_t ownSize, uint64_t ownDiskBytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    markNotListedLocked(folder, state, ownSize, ownDiskBytes);
}

void TreeIndex::markNotListedLocked(uint32_t folder, FolderState state, uint64_t ownSize, uint64_t ownDiskBytes) {
    // Like a listing, this settles a Pending folder once; a folder already settled keeps its
    // state.
    if (folder >= folders_.size() || folders_[folder].state != FolderState::Pending) return;
    if (state != FolderState::Unreadable && state != FolderState::Vanished && state != FolderState::Skipped) return;
    folders_[folder].state = state;
    // An unreadable folder is still there and counts with its own size. A vanished or skipped one
    // gets zeros, and finish() passes over it altogether.
    const bool counted = state == FolderState::Unreadable;
    entries_[folders_[folder].entry].size = counted ? ownSize : 0;
    setDiskBytes(folders_[folder].entry, counted ? ownDiskBytes : 0);
}

// Subfolders always have larger ids than their parents, so one pass from the
// last id down adds every folder into its parent after all its own
// subfolders were added into it.
void TreeIndex::markRepeatLinksLocked() {
    // Sorting by device and inode brings the names of one file together. In each run of two or
    // more, the name with the smallest path counts and the others get the repeat flag: with a/x
    // and b/x on one inode, b/x is the repeat. Choosing by path makes the result independent of
    // the order in which folders were listed.
    std::sort(pendingLinks_.begin(), pendingLinks_.end(), [](const PendingLink& a, const PendingLink& b) {
        return a.device != b.device ? a.device < b.device : a.inode < b.inode;
    });
    std::vector<std::string> paths;
    for (size_t start = 0; start < pendingLinks_.size();) {
        size_t end = start + 1;
        while (end < pendingLinks_.size() && pendingLinks_[end].device == pendingLinks_[start].device &&
               pendingLinks_[end].inode == pendingLinks_[start].inode)
            ++end;
        if (end - start > 1) {
            paths.clear();
            for (size_t i = start; i < end; ++i) paths.push_back(entryPathLocked(pendingLinks_[i].entry));
            // paths is numbered from 0 for each run, so the position of the smallest path is moved
            // by start to name its place in pendingLinks_.
            const size_t first = start + size_t(std::min_element(paths.begin(), paths.end()) - paths.begin());
            for (size_t i = start; i < end; ++i)
                if (i != first) entries_[pendingLinks_[i].entry].parentAndFlags |= kRepeatLinkFlag;
        }
        start = end;
    }
    // Assigning an empty vector gives the memory back; clear() would keep the capacity, which
    // memoryBytes() counts.
    pendingLinks_ = std::vector<PendingLink>();
}

void TreeIndex::finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (finished_) return;
    // Repeat links have to be marked before the sums, which leave flagged files out of the bytes.
    markRepeatLinksLocked();
    // Zeroes every folder first, because the pass below adds into parents before it reaches them.
    for (Folder& f : folders_) {
        f.totalBytes = 0;
        f.totalDiskBytes = 0;
        f.totalFiles = 0;
        f.totalFolders = 0;
        f.totalUnreadable = 0;
    }
    // Runs from the last id to the root. When a folder is reached, its subfolders have already
    // added their totals to it, so its own figures complete it and it can be passed up.
    for (size_t id = folders_.size(); id-- > 0;) {
        Folder& f = folders_[id];
        const Entry& own = entries_[f.entry];
        if (f.state == FolderState::Vanished || f.state == FolderState::Skipped) continue;  // counts nowhere
        f.totalBytes += own.size;
        f.totalDiskBytes += diskBytesOf(f.entry);
        if (f.state == FolderState::Unreadable) ++f.totalUnreadable;
        if (f.state == FolderState::Listed) {
            for (uint32_t e = f.firstChild; e < f.firstChild + f.fileCount; ++e) {
                // A repeat link adds no bytes, as its data is counted under another name, but it
                // still counts as a file in totalFiles below. Two names for one 100-byte file give
                // 100 bytes and 2 files.
                if (entries_[e].parentAndFlags & kRepeatLinkFlag) continue;
                f.totalBytes += entries_[e].size;
                f.totalDiskBytes += diskBytesOf(e);
            }
            f.totalFiles += f.fileCount;
            // Direct subfolders are counted here, deeper ones come up with the totals. Unreadable
            // ones count as folders; vanished and skipped ones don't.
            for (uint32_t s = f.firstSubfolder; s < f.firstSubfolder + f.folderCount; ++s) {
                if (folders_[s].state != FolderState::Vanished && folders_[s].state != FolderState::Skipped)
                    ++f.totalFolders;
            }
        }
        if (parentOf(own) == kNoParent) continue;
        Folder& parent = folders_[parentOf(own)];
        parent.totalBytes += f.totalBytes;
        parent.totalDiskBytes += f.totalDiskBytes;
        parent.totalFiles += f.totalFiles;
        parent.totalFolders += f.totalFolders;
        parent.totalUnreadable += f.totalUnreadable;
    }
    // The size from which refreshFolder measures growth to decide when a compaction is due.
    compactedSize_ = entries_.size();
    entries_.shrink_to_fit();
    diskBlocks_.shrink_to_fit();
    largeDisk_.shrink_to_fit();
    folders_.shrink_to_fit();
    sortedSubfolders_.shrink_to_fit();
    names_.shrink_to_fit();
    linkedFiles_.shrink_to_fit();
    finished_ = true;
}

void TreeIndex::vanishSubtree(uint32_t folder) {
    // An explicit stack instead of recursion, so a very deep tree can't exhaust the call stack.
    std::vector<uint32_t> stack{folder};
    while (!stack.empty()) {
        Folder& f = folders_[stack.back()];
        stack.pop_back();
        // Read before the state is overwritten: only a listed folder has a block of entries and
        // subfolders to go through.
        const bool listed = f.state == FolderState::Listed;
        f.state = FolderState::Vanished;
        if (!listed) continue;
        for (uint32_t e = f.firstChild; e < f.firstChild + f.fileCount + f.folderCount; ++e) {
            // A record that an earlier refresh marked dead is already in deadEntries_ and must not
            // be counted again. The entry of the folder the walk starts from isn't touched here;
            // the caller marks it.
            if (parentOf(entries_[e]) == kDeadParent) continue;
            entries_[e].parentAndFlags = kDeadParent | (entries_[e].parentAndFlags & kFolderFlag);
            ++deadEntries_;
        }
        for (uint32_t s = f.firstSubfolder; s < f.firstSubfolder + f.folderCount; ++s) stack.push_back(s);
    }
}

// Adds signed differences to the folder and to every folder above it, the root included. A file
// that grew from 100 to 150 bytes adds 50 at each step, with no sibling read again. The caller
// holds the lock.
void TreeIndex::addToTotalsUp(uint32_t folder, int64_t bytes, int64_t diskBytes, int64_t files, int64_t folders,
                              int64_t unreadable) {
    for (uint32_t at = folder; at != kNoParent;) {
        Folder& f = folders_[at];
        f.totalBytes = uint64_t(int64_t(f.totalBytes) + bytes);
        f.totalDiskBytes = uint64_t(int64_t(f.totalDiskBytes) + diskBytes);
        f.totalFiles = uint32_t(int64_t(f.totalFiles) + files);
        f.totalFolders = uint32_t(int64_t(f.totalFolders) + folders);
        f.totalUnreadable = uint32_t(int64_t(f.totalUnreadable) + unreadable);
        at = parentOf(entries_[f.entry]);
    }
}

// The folder's block is files then subfolders; the subfolders keep their
// ids (and so their order), each entry carrying over its own size, so only
// the files change. Totals move by differences: nothing is summed again.
bool TreeIndex::refreshFolder(uint32_t folder, const FolderListing& listing, const SubtreeListing* added) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Differences only make sense against totals already worked out, so a refresh is refused
    // before finish(), and for a folder that has no listing to replace.
    if (!finished_ || folder >= folders_.size() || folders_[folder].state != FolderState::Listed) return false;
    // A copy, not a reference: folders_ may be reallocated below, and the old block's place and
    // counts are still needed after the record has been changed.
    const Folder old = folders_[folder];
    const uint32_t blockSize = old.fileCount + old.folderCount;

    // Subfolders the index has (listed or unreadable, not gone), by name.
    std::vector<std::string_view> liveFolders;
    std::vector<uint32_t> newFolders;  // indices into listing.folders
    std::vector<std::string_view> listedFolders;
    std::vector<std::string_view> repeatNames;  // old files counted elsewhere
    std::vector<Entry> block;
    std::vector<uint64_t> blockDisk;  // each block entry's disk usage
    std::string blockNames;
    // Everything is gathered in local containers first, so running out of memory here returns
    // false with the index's contents unchanged.
    try {
        listedFolders.reserve(listing.folders.size());
        for (const FolderListing::Item& item : listing.folders)
            listedFolders.emplace_back(listing.names.data() + item.nameOffset, item.nameLength);
        std::sort(listedFolders.begin(), listedFolders.end());
        for (uint32_t s = old.firstSubfolder; s < old.firstSubfolder + old.folderCount; ++s) {
            const Folder& sub = folders_[s];
            if (sub.state != FolderState::Vanished && parentOf(entries_[sub.entry]) != kDeadParent)
                liveFolders.push_back(nameOf(sub.entry));
        }
        std::sort(liveFolders.begin(), liveFolders.end());
        for (size_t k = 0; k < listing.folders.size(); ++k) {
            const FolderListing::Item& item = listing.folders[k];
            const std::string_view name(listing.names.data() + item.nameOffset, item.nameLength);
            // A name counts as new when no live subfolder has it. A folder that was deleted, seen
            // gone by a refresh and then made again is therefore new and gets its own id.
            if (!std::binary_search(liveFolders.begin(), liveFolders.end(), name)) newFolders.push_back(uint32_t(k));
        }
        if (!newFolders.empty()) {
            // A folder's subfolder ids must be consecutive, so one new subfolder moves all the
            // others too: 5 known and 2 new ones need 7 fresh ids. Reserving them here keeps the
            // references into folders_ valid while the ids are added.
            const size_t subfolderIds = size_t(old.folderCount) + newFolders.size();
            if (folders_.size() + subfolderIds > kFolderLimit) return false;
            reserveFor(folders_, folders_.size() + subfolderIds);
            reserveFor(sortedSubfolders_, folders_.size() + subfolderIds);
        }
        // Links are not matched again after the scan. A file that was a repeat stays one as long
        // as its name is still listed, and is left out of the bytes as before.
        for (uint32_t e = old.firstChild; e < old.firstChild + old.fileCount; ++e)
            if (entries_[e].parentAndFlags & kRepeatLinkFlag) repeatNames.push_back(nameOf(e));
        std::sort(repeatNames.begin(), repeatNames.end());
        block.reserve(listing.files.size() + old.folderCount + newFolders.size());
        blockDisk.reserve(listing.files.size() + old.folderCount + newFolders.size());
        // The 64 bytes a subfolder are only an estimate for the names carried over. Longer names
        // make the string grow, which is why the filling below catches bad_alloc as well.
        blockNames.reserve(listing.names.size() + 64 * size_t(old.folderCount));
    } catch (const std::bad_alloc&) {
        return false;
    }

    // Old and new direct contributions.
    int64_t bytes = -int64_t(entries_[old.entry].size) + int64_t(listing.ownSize);
    int64_t disk = -int64_t(diskBytesOf(old.entry)) + int64_t(listing.ownDiskBytes);
    // Only files that were counted are taken off. If a counted file goes from 100 to 120 bytes
    // beside a 40-byte repeat link, bytes becomes -100 + 120 = 20, and the 40 appears on neither
    // side.
    for (uint32_t e = old.firstChild; e < old.firstChild + old.fileCount; ++e) {
        if (entries_[e].parentAndFlags & kRepeatLinkFlag) continue;
        bytes -= int64_t(entries_[e].size);
        disk -= int64_t(diskBytesOf(e));
    }
    int64_t files = int64_t(listing.files.size()) - int64_t(old.fileCount);
    int64_t subfolders = 0;
    int64_t unreadable = 0;

    try {
        for (const FolderListing::Item& item : listing.files) {
            const std::string_view name(listing.names.data() + item.nameOffset, item.nameLength);
            const bool repeat = std::binary_search(repeatNames.begin(), repeatNames.end(), name);
            if (!repeat) {
                bytes += int64_t(item.size);
                // As the index keeps it: whole blocks.
                disk += int64_t((item.diskBytes + kDiskBlockBytes - 1) / kDiskBlockBytes * kDiskBlockBytes);
            }
            // The name offset is relative to blockNames for now, as the block's final place isn't
            // known yet; namesStart is added when the records are copied in.
            block.push_back(Entry{item.size, uint32_t(blockNames.size()), folder | (repeat ? kRepeatLinkFlag : 0)});
            blockDisk.push_back(item.diskBytes);
            blockNames.append(name);
        }
        // Subfolders already marked dead are carried over as well, with their marker. Dropping one
        // would shift those after it and break the step between entries and folder ids.
        for (uint32_t s = old.firstSubfolder; s < old.firstSubfolder + old.folderCount; ++s) {
            const uint32_t entry = folders_[s].entry;
            block.push_back(Entry{entries_[entry].size, uint32_t(blockNames.size()), entries_[entry].parentAndFlags});
            blockDisk.push_back(diskBytesOf(entry));
            blockNames.append(nameOf(entry));
        }
        for (const uint32_t k : newFolders) {
            const FolderListing::Item& item = listing.folders[k];
            block.push_back(Entry{0, uint32_t(blockNames.size()), folder | kFolderFlag});
            blockDisk.push_back(0);
            blockNames.append(listing.names, item.nameOffset, item.nameLength);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }

    // In place when the new block fits in the old one's records and names,
    // and the names fill the old ones' bytes exactly or a record is left
    // over to take the rest (a name's end is where the next one starts, so
    // the last name would otherwise run on into old bytes).
    const size_t oldNamesStart = blockSize ? entries_[old.firstChild].nameOffset : names_.size();
    const size_t oldNamesEnd =
        old.firstChild + blockSize < entries_.size() ? entries_[old.firstChild + blockSize].nameOffset : names_.size();
    const size_t oldNames = oldNamesEnd - oldNamesStart;
    // Say the old block has 3 records and 12 name bytes. A new one of 2 records and 9 bytes fits,
    // as the spare record takes the last 3 bytes. One of 3 records and 9 bytes doesn't: its last
    // name would read 3 bytes too many.
    const bool inPlace = blockSize > 0 && block.size() <= blockSize && blockNames.size() <= oldNames &&
                         (block.size() < blockSize || blockNames.size() == oldNames) && newFolders.empty();
    uint32_t first = old.firstChild;
    size_t namesStart = oldNamesStart;
    if (!inPlace) {
        if (entries_.size() + block.size() > kLimit32 || names_.size() + blockNames.size() > kLimit32) return false;
        // The scan's memory bound holds for what a refresh appends too: a
        // refresh past it is not taken, as one that found no memory.
        const size_t growth = growthFor(entries_, entries_.size() + block.size()) +
                              growthFor(diskBlocks_, entries_.size() + block.size()) +
                              growthFor(names_, names_.size() + blockNames.size());
        // Together with the reservations below this is the last point of refusal, and the old
        // block is still whole here.
        if (passesMemoryLimitLocked(growth)) return false;
        try {
            reserveFor(entries_, entries_.size() + block.size());
            reserveFor(diskBlocks_, entries_.size() + block.size());
            reserveFor(names_, names_.size() + blockNames.size());
        } catch (const std::bad_alloc&) {
            return false;
        }
        // The old block is dead from here on.
        for (uint32_t e = old.firstChild; e < old.firstChild + blockSize; ++e) {
            entries_[e].parentAndFlags = kDeadParent | (entries_[e].parentAndFlags & kFolderFlag);
            ++deadEntries_;
        }
        first = uint32_t(entries_.size());
        namesStart = names_.size();
        entries_.resize(entries_.size() + block.size());
        diskBlocks_.resize(entries_.size(), 0);
        names_.append(blockNames);
    } else {
        names_.replace(oldNamesStart, blockNames.size(), blockNames);
        // Records left over: dead, their names empty but the last one's.
        for (size_t e = old.firstChild + block.size(); e < old.firstChild + blockSize; ++e) {
            // The spare records all start right after the new names. Each but the last is
            // therefore empty, and the last covers the bytes up to the next block, so the offsets
            // keep ascending.
            entries_[e] = Entry{0, uint32_t(oldNamesStart + blockNames.size()),
                                kDeadParent | (entries_[e].parentAndFlags & kFolderFlag)};
            setDiskBytes(uint32_t(e), 0);
            ++deadEntries_;
        }
    }
    for (size_t k = 0; k < block.size(); ++k) {
        // Turns the offset within blockNames into one within names_, for both the appended and the
        // in-place block.
        block[k].nameOffset += uint32_t(namesStart);
        entries_[first + k] = block[k];
        setDiskBytes(uint32_t(first + k), blockDisk[k]);
    }

    // With new subfolders every subfolder takes a new id at the end, in
    // block order (ids follow the block's subfolder entries one for one);
    // the old ids are left vanished, and the entries below a moved folder
    // name its new id as their parent.
    uint32_t subfolderBase = old.firstSubfolder;
    if (!newFolders.empty()) {
        // With old subfolders 5 and 6, one new one and 20 folders in all, 5 and 6 move to 20 and
        // 21 and the new one becomes 22.
        subfolderBase = uint32_t(folders_.size());
        for (uint32_t s = 0; s < old.folderCount; ++s) {
            const uint32_t from = old.firstSubfolder + s, to = subfolderBase + s;
            folders_.push_back(folders_[from]);
            const Folder& moved = folders_[to];
            if (moved.state == FolderState::Listed) {
                // Only entries that still name the old id are changed. Dead ones keep their
                // marker, and the flags beside the parent are preserved.
                for (uint32_t e = moved.firstChild; e < moved.firstChild + moved.fileCount + moved.folderCount; ++e)
                    if (parentOf(entries_[e]) == from)
                        entries_[e].parentAndFlags = to | (entries_[e].parentAndFlags & ~kParentMask);
            }
            Folder& left = folders_[from];
            // The old id gives up its counts, so the block below the moved folder belongs to one
            // id only and nothing is walked twice.
            left.state = FolderState::Vanished;
            left.fileCount = 0;
            left.folderCount = 0;
        }
        for (size_t k = 0; k < newFolders.size(); ++k)
            folders_.push_back(Folder{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, FolderState::Pending});
        for (uint32_t id = subfolderBase; id < uint32_t(folders_.size()); ++id) sortedSubfolders_.push_back(id);
    }
    // Taken only now, after the ids above were added, and not used past takeInSubtrees, whose own
    // additions may move folders_.
    Folder& f = folders_[folder];
    f.firstChild = first;
    f.fileCount = uint32_t(listing.files.size());
    f.firstSubfolder = subfolderBase;
    f.folderCount = old.folderCount + uint32_t(newFolders.size());
    entries_[f.entry].size = listing.ownSize;
    setDiskBytes(f.entry, listing.ownDiskBytes);
    // Ties each id to its place in the new block. The new folders had a placeholder entry until
    // here, so this must come before the sort, which reads names through the entries.
    for (uint32_t s = 0; s < f.folderCount; ++s) folders_[subfolderBase + s].entry = first + f.fileCount + s;
    if (!newFolders.empty()) {
        std::sort(sortedSubfolders_.begin() + long(subfolderBase), sortedSubfolders_.end(),
                  [this](uint32_t a, uint32_t b) { return nameOf(folders_[a].entry) < nameOf(folders_[b].entry); });
    }
    for (uint32_t s = 0; s < old.folderCount; ++s) {
        const uint32_t id = subfolderBase + s;
        Folder& sub = folders_[id];
        if (sub.state == FolderState::Vanished) {
            // One of that name again is a new folder: this entry is no
            // step of any path any more.
            if (parentOf(entries_[sub.entry]) != kDeadParent &&
                std::binary_search(listedFolders.begin(), listedFolders.end(), nameOf(sub.entry))) {
                entries_[sub.entry].parentAndFlags = kDeadParent | kFolderFlag;
                ++deadEntries_;
            }
            continue;
        }
        if (std::binary_search(listedFolders.begin(), listedFolders.end(), nameOf(sub.entry))) continue;
        // A subfolder no longer listed takes its whole totals with it, plus one folder for itself:
        // with 3 folders below it, the count drops by 4.
        bytes -= int64_t(sub.totalBytes);
        disk -= int64_t(sub.totalDiskBytes);
        files -= int64_t(sub.totalFiles);
        subfolders -= int64_t(sub.totalFolders) + 1;
        unreadable -= int64_t(sub.totalUnreadable);
        vanishSubtree(id);
        // vanishSubtree marks what is below the folder; the folder's own record stays in the
        // parent's block as a dead one, which keeps the positions of its siblings.
        entries_[sub.entry].parentAndFlags = kDeadParent | kFolderFlag;
        ++deadEntries_;
    }
    if (!newFolders.empty()) {
        // The new folders sit right after the old subfolders' ids, so that is where the walk
        // starts. It comes after the new block is in place, since it appends its own entries
        // behind it.
        const FolderTotals below = takeInSubtrees(folder, subfolderBase + old.folderCount, added);
        bytes += int64_t(below.bytes);
        disk += int64_t(below.diskBytes);
        files += int64_t(below.files);
        subfolders += int64_t(below.folders);
        unreadable += int64_t(below.unreadable);
    }
    addToTotalsUp(folder, bytes, disk, files, subfolders, unreadable);
    // Moves on with each refresh taken and stays put when one is refused. Entry numbers kept from
    // an earlier generation may name something else, as a refresh moves blocks and a compaction
    // renumbers them.
    ++generation_;
    // Compacts once the records have more than doubled since the last time: from 5,000, that is at
    // 10,001. Copying everything so seldom keeps its cost small next to the appends that led to
    // it.
    if (entries_.size() >= kCompactMinEntries && entries_.size() - compactedSize_ > compactedSize_) compactLocked();
    return true;
}

void TreeIndex::compactLocked() {
    const size_t count = entries_.size();
    // First a mark for each record to keep, then its new number. 0 means dropped, except for entry
    // 0, the root, which keeps that number; the tests for entry 0 below are there for this.
    std::vector<uint32_t> remap;
    std::vector<Entry> entries;
    std::vector<uint32_t> diskBlocks;
    std::string names;
    try {
        // A record is kept when a listed folder's block holds it (the root's
        // own too): the dead ones inside a block keep their folder ids'
        // places.
        remap.assign(count, 0);
        remap[0] = 1;
        size_t kept = 1, nameBytes = nameLength(0);
        for (const Folder& f : folders_) {
            // Only listed folders hold a block in use. Old blocks, spare records and whatever lay
            // below folders that are gone are reached by none of them, and so are dropped.
            if (f.state != FolderState::Listed) continue;
            for (uint32_t e = f.firstChild; e < f.firstChild + f.fileCount + f.folderCount; ++e) {
                remap[e] = 1;
                ++kept;
                nameBytes += nameLength(e);
            }
        }
        entries.reserve(kept);
        diskBlocks.reserve(kept);
        names.reserve(nameBytes);
    } catch (const std::bad_alloc&) {
        return;  // kept as it is; the next refresh tries again
    }
    size_t dead = 0;
    for (size_t e = 0; e < count; ++e) {
        if (!remap[e]) continue;
        // The mark has been read by now, so its cell can take the new number. The reservations
        // above cover every record and name byte kept, so this loop doesn't allocate.
        remap[e] = uint32_t(entries.size());
        Entry entry = entries_[e];
        entry.nameOffset = uint32_t(names.size());
        names.append(nameOf(uint32_t(e)));
        // Dead records inside a live block are kept to hold their place, so deadEntries_ is
        // counted anew instead of being set to 0.
        if (e != 0 && parentOf(entry) == kDeadParent) ++dead;
        entries.push_back(entry);
        diskBlocks.push_back(diskBlocks_[e]);
    }
    // Kept records keep their order, so the side tables stay sorted.
    size_t to = 0;
    // Filters in place: the write position never passes the read position, so no row is
    // overwritten before it has been read.
    for (const auto& [entry, bytes] : largeDisk_)
        if (entry == 0 || remap[entry] != 0) largeDisk_[to++] = std::make_pair(remap[entry], bytes);
    largeDisk_.resize(to);
    to = 0;
    // Here 0 needs no exception, as the root is a folder and never has a row among the linked
    // files.
    for (const LinkedFile& link : linkedFiles_)
        if (remap[link.entry] != 0) linkedFiles_[to++] = LinkedFile{remap[link.entry], link.links, link.inode};
    linkedFiles_.resize(to);
    for (Folder& f : folders_) {
        // A folder gone may have lost its own record with its parent's
        // block: nothing reads it any more but the walk up from it, which
        // the root's record ends.
        f.entry = f.entry == 0 || remap[f.entry] != 0 ? remap[f.entry] : 0;
        // An empty folder's firstChild may lie one past the last record, where remap has no cell,
        // so it is given a new valid position instead of being looked up.
        const bool listed = f.state == FolderState::Listed && f.fileCount + f.folderCount > 0;
        f.firstChild = listed ? remap[f.firstChild] : uint32_t(entries.size());
    }
    // Swapping can't fail, and the old containers are freed on return. Until then both copies are
    // in memory.
    entries_.swap(entries);
    diskBlocks_.swap(diskBlocks);
    names_.swap(names);
    deadEntries_ = dead;
    compactedSize_ = entries_.size();
}

FolderTotals TreeIndex::takeInSubtrees(uint32_t parent, uint32_t firstNew, const SubtreeListing* added) {
    // Breadth first, as the scan goes: the pending folders from firstNew
    // on, each with the next read, its subfolders queued after the rest.
    const size_t linksBefore = pendingLinks_.size();
    size_t next = 0;
    // folders_.size() is read anew at each step, as each listing taken adds its subfolders at the
    // end. Reads are paired with ids by position, so with new folders A and B, and C inside A,
    // `added` must give A, B, C.
    for (uint32_t id = firstNew; id < folders_.size(); ++id) {
        const SubtreeListing::Folder* read = added && next < added->folders.size() ? &added->folders[next] : nullptr;
        ++next;
        uint32_t firstSubfolder = 0;
        if (read && read->listed && addListingLocked(id, read->listing, firstSubfolder)) continue;
        // A folder with no read, one that could not be read and one whose listing was refused all
        // end as unreadable, so none of them stays Pending in a finished index.
        markNotListedLocked(id, FolderState::Unreadable, read ? read->listing.ownSize : 0,
                            read ? read->listing.ownDiskBytes : 0);
    }
    // The scan's hard-link pass is over: links met here count in full.
    pendingLinks_.resize(linksBefore);
    // Children come after their parents here, so one pass from the last
    // down adds each folder into its parent after all of its own.
    FolderTotals sum;
    // The ids here are new and their totals start at 0, so there is nothing to clear as finish()
    // has to.
    for (size_t id = folders_.size(); id-- > firstNew;) {
        Folder& f = folders_[id];
        f.totalBytes += entries_[f.entry].size;
        f.totalDiskBytes += diskBytesOf(f.entry);
        if (f.state == FolderState::Unreadable) ++f.totalUnreadable;
        if (f.state == FolderState::Listed) {
            for (uint32_t e = f.firstChild; e < f.firstChild + f.fileCount; ++e) {
                f.totalBytes += entries_[e].size;
                f.totalDiskBytes += diskBytesOf(e);
            }
            f.totalFiles += f.fileCount;
            // No state needs leaving out here: each of these folders was either listed or marked
            // unreadable in the loop above, and both count.
            f.totalFolders += f.folderCount;
        }
        const uint32_t up = parentOf(entries_[f.entry]);
        // Folders directly below the refreshed one go into the returned sum and not into its
        // record, because addToTotalsUp adds that sum there and would count it twice. The + 1 is
        // the folder itself; deeper ones are counted through their parent's folderCount. A holding
        // C returns 2 folders.
        if (up == parent) {
            sum.bytes += f.totalBytes;
            sum.diskBytes += f.totalDiskBytes;
            sum.files += f.totalFiles;
            sum.folders += f.totalFolders + 1;
            sum.unreadable += f.totalUnreadable;
            continue;
        }
        Folder& into = folders_[up];
        into.totalBytes += f.totalBytes;
        into.totalDiskBytes += f.totalDiskBytes;
        into.totalFiles += f.totalFiles;
        into.totalFolders += f.totalFolders;
        into.totalUnreadable += f.totalUnreadable;
    }
    return sum;
}

bool TreeIndex::finished() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

size_t TreeIndex::folderCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return folders_.size();
}

size_t TreeIndex::entryCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The root is no entry of any folder, and dead records are only waiting for a compaction, so
    // neither is counted.
    return entries_.size() - 1 - deadEntries_;
}

uint32_t TreeIndex::entryEnd() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // One past the highest entry number, dead records included, so it can be larger than
    // entryCount() + 1. It is the bound for walking entries by number, as matchEntries does.
    return uint32_t(entries_.size());
}

uint64_t TreeIndex::generation() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return generation_;
}

TreeIndex::FolderState TreeIndex::state(uint32_t folder) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // An id the index doesn't have reads as Pending, the same as a folder not yet read.
    return folder < folders_.size() ? folders_[folder].state : FolderState::Pending;
}

uint32_t TreeIndex::childFolderNamed(uint32_t folder, const char* name, size_t length) const {
    const Folder& f = folders_[folder];
    if (f.state != FolderState::Listed) return kNoFolder;
    const std::string_view wanted(name, length);
    // The folder's slice of sortedSubfolders_ starts at its firstSubfolder and is sorted by name,
    // so a binary search finds the child. The caller holds the lock and passes a valid id.
    const auto begin = sortedSubfolders_.begin() + long(f.firstSubfolder);
    const auto end = begin + long(f.folderCount);
    const auto found = std::lower_bound(
        begin, end, wanted, [this](uint32_t id, std::string_view w) { return nameOf(folders_[id].entry) < w; });
    if (found == end || nameOf(folders_[*found].entry) != wanted) return kNoFolder;
    // A subfolder a refresh found gone is no step of any path.
    if (parentOf(entries_[folders_[*found].entry]) == kDeadParent) return kNoFolder;
    return *found;
}

uint32_t TreeIndex::folderAt(const std::string& relative) const {
    std::lock_guard<std::mutex> lock(mutex_);
    uint32_t current = kRootFolder;
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const size_t length = end - start;
        const char* name = relative.data() + start;
        start = end + 1;
        // Empty steps and "." stay where they are, so "./a//b/" finds the same folder as "a/b",
        // and an empty path gives the root. A ".." is refused, not resolved.
        if (length == 0 || (length == 1 && name[0] == '.')) continue;
        if (length == 2 && name[0] == '.' && name[1] == '.') return kNoFolder;
        current = childFolderNamed(current, name, length);
        if (current == kNoFolder) return kNoFolder;
    }
    return current;
}

std::string TreeIndex::pathOfLocked(uint32_t folder) const {
    std::vector<uint32_t> chain;  // entries from the folder up, the root left out
    // Walks up through the parents, then writes the names in reverse: b inside a gives "a/b/", and
    // the root gives an empty path. A parent marker that is no folder id ends the walk too.
    for (uint32_t at = folder; at != kRootFolder && at < folders_.size();) {
        chain.push_back(folders_[at].entry);
        at = parentOf(entries_[folders_[at].entry]);
    }
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) path.append(nameOf(*it)).push_back('/');
    return path;
}

std::string TreeIndex::entryPathLocked(uint32_t entry) const {
    const Entry& e = entries_[entry];
    std::string path = pathOfLocked(parentOf(e));
    path.append(nameOf(entry));
    // A folder's path ends in "/", as pathOfLocked writes it, and a file's doesn't.
    if (e.parentAndFlags & kFolderFlag) path.push_back('/');
    return path;
}

std::string TreeIndex::pathOf(uint32_t folder) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pathOfLocked(folder);
}

bool TreeIndex::listing(uint32_t folder, DirEntryArray& files, DirEntryArray& folders) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (folder >= folders_.size() || folders_[folder].state != FolderState::Listed) return false;
    const Folder& f = folders_[folder];
    // Built aside and moved out at the end, so the caller's arrays keep their contents when the
    // folder has no listing or memory runs out.
    DirEntryArray madeFiles;
    DirEntryArray madeFolders;
    for (uint32_t e = f.firstChild; e < f.firstChild + f.fileCount + f.folderCount; ++e) {
        const Entry& entry = entries_[e];
        const std::string_view name(nameOf(e));
        if (parentOf(entry) == kDeadParent) continue;  // a subfolder a refresh found gone
        if (entry.parentAndFlags & kFolderFlag)
            madeFolders.push_back(DirEntry{name, 0, 0});
        else
            madeFiles.push_back(DirEntry{name, entry.size, diskBytesOf(e)});
    }
    // Each listing handed out is one block of exactly its size.
    madeFiles.shrink_to_fit();
    madeFolders.shrink_to_fit();
    files = std::move(madeFiles);
    folders = std::move(madeFolders);
    return true;
}

std::vector<IndexEntryView> TreeIndex::children(uint32_t folder) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<IndexEntryView> views;
    if (folder >= folders_.size() || folders_[folder].state != FolderState::Listed) return views;
    const Folder& f = folders_[folder];
    views.reserve(size_t(f.fileCount) + f.folderCount);
    // Finds the first linked file at or after this block. Both lists go by entry number, so the
    // loop moves through them side by side with no further search.
    auto link = std::lower_bound(linkedFiles_.begin(), linkedFiles_.end(), f.firstChild,
                                 [](const LinkedFile& l, uint32_t entry) { return l.entry < entry; });
    for (uint32_t e = f.firstChild; e < f.firstChild + f.fileCount + f.folderCount; ++e) {
        const Entry& entry = entries_[e];
        IndexEntryView view;
        view.name.assign(nameOf(e));
        view.folder = (entry.parentAndFlags & kFolderFlag) != 0;
        view.size = entry.size;
        view.diskBytes = diskBytesOf(e);
        // The id follows from the position: with firstChild 10, 3 files and firstSubfolder 7,
        // entry 14 is the second subfolder and has the id 8.
        if (view.folder) view.folderId = f.firstSubfolder + (e - f.firstChild - f.fileCount);
        if (parentOf(entry) == kDeadParent) continue;  // a subfolder a refresh found gone
        view.repeatLink = (entry.parentAndFlags & kRepeatLinkFlag) != 0;
        if (link != linkedFiles_.end() && link->entry == e) {
            view.links = link->links;
            view.inode = link->inode;
            ++link;
        }
        views.push_back(std::move(view));
    }
    return views;
}

uint64_t TreeIndex::ownSize(uint32_t folder) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return folder < folders_.size() ? entries_[folders_[folder].entry].size : 0;
}

uint64_t TreeIndex::ownDiskBytes(uint32_t folder) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return folder < folders_.size() ? diskBytesOf(folders_[folder].entry) : 0;
}

bool TreeIndex::totals(uint32_t folder, FolderTotals& out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Before finish() the sums are not worked out, so the call fails and leaves `out` as it was.
    if (!finished_ || folder >= folders_.size()) return false;
    const Folder& f = folders_[folder];
    out.bytes = f.totalBytes;
    out.diskBytes = f.totalDiskBytes;
    out.files = f.totalFiles;
    out.folders = f.totalFolders;
    out.unreadable = f.totalUnreadable;
    return true;
}

std::vector<uint32_t> TreeIndex::largestFolders(size_t count, SizeMeasure measure, size_t maxDepth) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint32_t> ids;
    if (!finished_) return ids;
    // Levels below the root, each counted up its chain (a refresh can give
    // a folder a larger id than its subfolders'); a folder gone has none.
    std::vector<uint32_t> depth;
    // A maxDepth of 0 means no limit, and then no depths are worked out.
    if (maxDepth > 0) {
        depth.assign(folders_.size(), 0);
        for (uint32_t id = 1; id < folders_.size(); ++id) {
            uint32_t levels = 0;
            // Counting stops one level past the limit, which is enough to rule a folder out: with
            // maxDepth 2, a folder 5 levels down is counted to 3.
            for (uint32_t at = id; at != kRootFolder && at < folders_.size() && levels <= maxDepth; ++levels)
                at = parentOf(entries_[folders_[at].entry]);
            depth[id] = levels;
        }
    }
    for (uint32_t id = 1; id < folders_.size(); ++id) {
        if (maxDepth > 0 && depth[id] > maxDepth) continue;
        if (folders_[id].state != FolderState::Vanished && folders_[id].state != FolderState::Skipped)
            ids.push_back(id);
    }
    const size_t kept = std::min(count, ids.size());
    const bool disk = measure == SizeMeasure::DiskUsage;
    // Only the first `kept` places are put in order. Equal sizes go by path, so the result doesn't
    // depend on folder ids, and paths are built only where sizes tie.
    std::partial_sort(ids.begin(), ids.begin() + long(kept), ids.end(), [this, disk](uint32_t a, uint32_t b) {
        const uint64_t bytesA = disk ? folders_[a].totalDiskBytes : folders_[a].totalBytes;
        const uint64_t bytesB = disk ? folders_[b].totalDiskBytes : folders_[b].totalBytes;
        if (bytesA != bytesB) return bytesA > bytesB;
        return pathOfLocked(a) < pathOfLocked(b);
    });
    ids.resize(kept);
    return ids;
}

std::vector<std::pair<std::string, uint64_t>> TreeIndex::largestFiles(size_t count, SizeMeasure measure) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::pair<std::string, uint64_t>> files;
    // A count of 0 has to leave here, as kept - 1 below would wrap around.
    if (!finished_ || count == 0) return files;
    const bool disk = measure == SizeMeasure::DiskUsage;
    std::vector<std::pair<uint64_t, uint32_t>> sized;  // (bytes, entry)
    for (uint32_t e = 1; e < entries_.size(); ++e) {
        if (!(entries_[e].parentAndFlags & (kFolderFlag | kRepeatLinkFlag)))
            sized.emplace_back(disk ? diskBytesOf(e) : entries_[e].size, e);
    }
    if (sized.empty()) return files;
    // The size the last listed file has; every larger one is listed, and
    // those of that size are chosen by path, so paths are made only for them.
    const size_t kept = std::min(count, sized.size());
    // With sizes 9, 7, 7, 7, 3 and a count of 3, the third largest is 7. The 9 is listed outright,
    // the three 7s are ties, and the first two of them by path fill the list.
    std::nth_element(sized.begin(), sized.begin() + long(kept - 1), sized.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    const uint64_t last = sized[kept - 1].first;
    std::vector<std::pair<std::string, uint64_t>> ties;
    for (const auto& [bytes, e] : sized) {
        if (bytes > last) files.emplace_back(entryPathLocked(e), bytes);
        if (bytes == last) ties.emplace_back(entryPathLocked(e), bytes);
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    // The sizes in ties are all the same, so comparing the pairs orders them by path.
    std::sort(ties.begin(), ties.end());
    for (auto& tie : ties) {
        if (files.size() == kept) break;
        files.push_back(std::move(tie));
    }
    return files;
}

uint32_t TreeIndex::matchEntries(const NamePattern& pattern, uint32_t from, uint32_t count,
                                 std::vector<IndexMatch>& out, std::string& names) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The sum is made in 64 bits so that a large count can't wrap past the end. Entry 0, the root,
    // is no match, so a start of 0 is taken as 1.
    const auto end = uint32_t(std::min<uint64_t>(entries_.size(), uint64_t(std::max(from, 1u)) + count));
    // Entries of one folder sit together: its depth and path length are
    // worked out once for the run.
    uint32_t shapeFolder = kNoFolder;
    uint32_t folderDepth = 0, folderLength = 0;
    for (uint32_t e = std::max(from, 1u); e < end; ++e) {
        const Entry& entry = entries_[e];
        if (parentOf(entry) == kDeadParent) continue;  // gone from the disk (refreshed, trashed)
        const std::string_view name = nameOf(e);
        NamePattern::Rank rank;
        if (!pattern.match(name, rank)) continue;
        const uint32_t folder = parentOf(entry);
        if (folder != shapeFolder) {
            shapeFolder = folder;
            folderDepth = 0;
            folderLength = 0;
            // Measures the folder's path without building it: each step adds a name and its "/",
            // so "a/b/" gives length 4 and depth 2. Files directly in the root have depth 0.
            for (uint32_t at = folder; at != kRootFolder && at < folders_.size();) {
                const uint32_t own = folders_[at].entry;
                ++folderDepth;
                folderLength += uint32_t(nameLength(own)) + 1;
                at = parentOf(entries_[own]);
            }
        }
        IndexMatch match;
        match.entry = e;
        match.folder = folder;
        match.isFolder = (entry.parentAndFlags & kFolderFlag) != 0;
        match.pathLength = folderLength + uint32_t(name.size()) + (match.isFolder ? 1 : 0);
        // Matches share one string for their names, each with its offset and length. The length is
        // capped to fit 16 bits, and just as many bytes are appended, so the offsets after a
        // longer name stay right.
        match.nameOffset = uint32_t(names.size());
        match.nameLength = uint16_t(std::min<size_t>(name.size(), 0xFFFF));
        match.depth = uint16_t(std::min<uint32_t>(folderDepth, 0xFFFF));
        match.rank = rank;
        names.append(name.substr(0, match.nameLength));
        out.push_back(match);
    }
    // The entry to pass as `from` in the next call. The lock is held for one slice at a time, so a
    // long search lets other calls in between; a start past the end comes back unchanged.
    return std::max(end, std::max(from, 1u));
}

bool TreeIndex::entryFacts(uint32_t entry, std::string& path, bool& isFolder, uint64_t& bytes, bool& sizeKnown) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The root and dead records have no facts to give, and the caller's variables are left as they
    // were.
    if (entry == 0 || entry >= entries_.size()) return false;
    const Entry& e = entries_[entry];
    if (parentOf(e) == kDeadParent) return false;
    path = entryPathLocked(entry);
    isFolder = (e.parentAndFlags & kFolderFlag) != 0;
    // A file's size is known at once. A folder's is its total, which exists only after finish();
    // until then it is given as 0 and not known.
    sizeKnown = !isFolder;
    bytes = isFolder ? 0 : e.size;
    if (isFolder && finished_) {
        // Its folder id: the parent's subfolders are consecutive, in entry order.
        const Folder& parent = folders_[parentOf(e)];
        const uint32_t id = parent.firstSubfolder + (entry - parent.firstChild - parent.fileCount);
        if (id < folders_.size()) {
            bytes = folders_[id].totalBytes;
            sizeKnown = true;
        }
    }
    return true;
}

void TreeIndex::setMemoryLimit(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    memoryLimit_ = bytes;
}

bool TreeIndex::memoryShort() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return memoryShort_;
}

size_t TreeIndex::memoryBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return memoryBytesLocked();
}

size_t TreeIndex::memoryBytesLocked() const {
    // Counts capacities, not sizes, since reserved room is taken from the address space as well. A
    // container added to the index has to be added here too, or its memory goes uncounted.
    return entries_.capacity() * sizeof(Entry) + diskBlocks_.capacity() * sizeof(uint32_t) +
           largeDisk_.capacity() * sizeof(largeDisk_[0]) + folders_.capacity() * sizeof(Folder) +
           linkedFiles_.capacity() * sizeof(LinkedFile) + pendingLinks_.capacity() * sizeof(PendingLink) +
           sortedSubfolders_.capacity() * sizeof(uint32_t) + names_.capacity() + sizeof(*this);
}
