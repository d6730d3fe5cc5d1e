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

// Grows a vector's capacity geometrically to hold `needed` (reserve alone
// would grow it by exactly what each folder adds, copying it every time).
template <typename Container>
void reserveFor(Container& container, size_t needed) {
    if (container.capacity() >= needed) return;
    container.reserve(std::max(needed, container.capacity() * 2));
}

}  // namespace

size_t TreeIndex::nameLength(uint32_t entry) const {
    const size_t end = entry + 1 < entries_.size() ? entries_[entry + 1].nameOffset : names_.size();
    return end - entries_[entry].nameOffset;
}

std::string_view TreeIndex::nameOf(uint32_t entry) const {
    return std::string_view(names_.data() + entries_[entry].nameOffset, nameLength(entry));
}

TreeIndex::TreeIndex() {
    entries_.push_back(Entry{0, 0, kNoParent | kFolderFlag});
    folders_.push_back(Folder{0, 0, 1, 0, 0, 1, 0, 0, 0, FolderState::Pending});
    sortedSubfolders_.push_back(kRootFolder);
}

bool TreeIndex::addListing(uint32_t folder, const FolderListing& listing, uint32_t& firstSubfolder) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (folder >= folders_.size() || folders_[folder].state != FolderState::Pending) return false;
    const size_t newEntries = listing.files.size() + listing.folders.size();
    if (entries_.size() + newEntries > kLimit32 || names_.size() + listing.names.size() > kLimit32 ||
        folders_.size() + listing.folders.size() > kFolderLimit)
        return false;
    // Everything that can fail to allocate happens before the first change.
    try {
        reserveFor(entries_, entries_.size() + newEntries);
        reserveFor(folders_, folders_.size() + listing.folders.size());
        reserveFor(sortedSubfolders_, folders_.size() + listing.folders.size());
        reserveFor(names_, names_.size() + listing.names.size());
    } catch (const std::bad_alloc&) {
        return false;
    }

    Folder& parent = folders_[folder];
    parent.firstChild = uint32_t(entries_.size());
    parent.fileCount = uint32_t(listing.files.size());
    parent.folderCount = uint32_t(listing.folders.size());
    parent.firstSubfolder = uint32_t(folders_.size());
    // Names go in the entries' order (files, then subfolders), so each
    // entry's name ends where the next one's begins.
    for (const FolderListing::Item& item : listing.files) {
        entries_.push_back(Entry{item.size, uint32_t(names_.size()), folder | (item.repeatLink ? kRepeatLinkFlag : 0)});
        names_.append(listing.names, item.nameOffset, item.nameLength);
    }
    for (const FolderListing::Item& item : listing.folders) {
        const auto entry = uint32_t(entries_.size());
        entries_.push_back(Entry{0, uint32_t(names_.size()), folder | kFolderFlag});
        names_.append(listing.names, item.nameOffset, item.nameLength);
        folders_.push_back(Folder{0, entry, 0, 0, 0, 0, 0, 0, 0, FolderState::Pending});
        sortedSubfolders_.push_back(uint32_t(folders_.size() - 1));
    }
    // Subfolders sorted by name, for lookups by path.
    std::sort(sortedSubfolders_.begin() + long(parent.firstSubfolder), sortedSubfolders_.end(),
              [this](uint32_t a, uint32_t b) { return nameOf(folders_[a].entry) < nameOf(folders_[b].entry); });
    entries_[parent.entry].size = listing.ownSize;
    parent.state = FolderState::Listed;
    firstSubfolder = parent.firstSubfolder;
    return true;
}

void TreeIndex::markNotListed(uint32_t folder, FolderState state, uint64_t ownSize) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (folder >= folders_.size() || folders_[folder].state != FolderState::Pending) return;
    if (state != FolderState::Unreadable && state != FolderState::Vanished) return;
    folders_[folder].state = state;
    entries_[folders_[folder].entry].size = state == FolderState::Unreadable ? ownSize : 0;
}

// Subfolders always have larger ids than their parents, so one pass from the
// last id down adds every folder into its parent after all its own
// subfolders were added into it.
void TreeIndex::finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (finished_) return;
    for (Folder& f : folders_) {
        f.totalBytes = 0;
        f.totalFiles = 0;
        f.totalFolders = 0;
        f.totalUnreadable = 0;
    }
    for (size_t id = folders_.size(); id-- > 0;) {
        Folder& f = folders_[id];
        const Entry& own = entries_[f.entry];
        if (f.state == FolderState::Vanished) continue;  // counts nowhere
        f.totalBytes += own.size;
        if (f.state == FolderState::Unreadable) ++f.totalUnreadable;
        if (f.state == FolderState::Listed) {
            for (uint32_t e = f.firstChild; e < f.firstChild + f.fileCount; ++e) {
                if (!(entries_[e].parentAndFlags & kRepeatLinkFlag)) f.totalBytes += entries_[e].size;
            }
            f.totalFiles += f.fileCount;
            for (uint32_t s = f.firstSubfolder; s < f.firstSubfolder + f.folderCount; ++s) {
                if (folders_[s].state != FolderState::Vanished) ++f.totalFolders;
            }
        }
        if (parentOf(own) == kNoParent) continue;
        Folder& parent = folders_[parentOf(own)];
        parent.totalBytes += f.totalBytes;
        parent.totalFiles += f.totalFiles;
        parent.totalFolders += f.totalFolders;
        parent.totalUnreadable += f.totalUnreadable;
    }
    entries_.shrink_to_fit();
    folders_.shrink_to_fit();
    sortedSubfolders_.shrink_to_fit();
    names_.shrink_to_fit();
    finished_ = true;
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
    return entries_.size() - 1;
}

TreeIndex::FolderState TreeIndex::state(uint32_t folder) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return folder < folders_.size() ? folders_[folder].state : FolderState::Pending;
}

uint32_t TreeIndex::childFolderNamed(uint32_t folder, const char* name, size_t length) const {
    const Folder& f = folders_[folder];
    if (f.state != FolderState::Listed) return kNoFolder;
    const std::string_view wanted(name, length);
    const auto begin = sortedSubfolders_.begin() + long(f.firstSubfolder);
    const auto end = begin + long(f.folderCount);
    const auto found = std::lower_bound(
        begin, end, wanted, [this](uint32_t id, std::string_view w) { return nameOf(folders_[id].entry) < w; });
    if (found == end || nameOf(folders_[*found].entry) != wanted) return kNoFolder;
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
        if (length == 0 || (length == 1 && name[0] == '.')) continue;
        if (length == 2 && name[0] == '.' && name[1] == '.') return kNoFolder;
        current = childFolderNamed(current, name, length);
        if (current == kNoFolder) return kNoFolder;
    }
    return current;
}

std::string TreeIndex::pathOfLocked(uint32_t folder) const {
    std::vector<uint32_t> chain;  // entries from the folder up, the root left out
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
    DirEntryArray madeFiles;
    DirEntryArray madeFolders;
    for (uint32_t e = f.firstChild; e < f.firstChild + f.fileCount + f.folderCount; ++e) {
        const Entry& entry = entries_[e];
        const std::string_view name(nameOf(e));
        if (entry.parentAndFlags & kFolderFlag)
            madeFolders.push_back(DirEntry{name, 0});
        else
            madeFiles.push_back(DirEntry{name, entry.size});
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
    for (uint32_t e = f.firstChild; e < f.firstChild + f.fileCount + f.folderCount; ++e) {
        const Entry& entry = entries_[e];
        IndexEntryView view;
        view.name.assign(nameOf(e));
        view.folder = (entry.parentAndFlags & kFolderFlag) != 0;
        view.size = entry.size;
        if (view.folder) view.folderId = f.firstSubfolder + (e - f.firstChild - f.fileCount);
        views.push_back(std::move(view));
    }
    return views;
}

bool TreeIndex::totals(uint32_t folder, FolderTotals& out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!finished_ || folder >= folders_.size()) return false;
    const Folder& f = folders_[folder];
    out.bytes = f.totalBytes;
    out.files = f.totalFiles;
    out.folders = f.totalFolders;
    out.unreadable = f.totalUnreadable;
    return true;
}

std::vector<uint32_t> TreeIndex::largestFolders(size_t count) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint32_t> ids;
    if (!finished_) return ids;
    for (uint32_t id = 1; id < folders_.size(); ++id) {
        if (folders_[id].state != FolderState::Vanished) ids.push_back(id);
    }
    const size_t kept = std::min(count, ids.size());
    std::partial_sort(ids.begin(), ids.begin() + long(kept), ids.end(), [this](uint32_t a, uint32_t b) {
        if (folders_[a].totalBytes != folders_[b].totalBytes) return folders_[a].totalBytes > folders_[b].totalBytes;
        return pathOfLocked(a) < pathOfLocked(b);
    });
    ids.resize(kept);
    return ids;
}

uint32_t TreeIndex::matchEntries(const NamePattern& pattern, uint32_t from, uint32_t count,
                                 std::vector<IndexMatch>& out, std::string& names) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto end = uint32_t(std::min<uint64_t>(entries_.size(), uint64_t(std::max(from, 1u)) + count));
    // Entries of one folder sit together: its depth and path length are
    // worked out once for the run.
    uint32_t shapeFolder = kNoFolder;
    uint32_t folderDepth = 0, folderLength = 0;
    for (uint32_t e = std::max(from, 1u); e < end; ++e) {
        const std::string_view name = nameOf(e);
        NamePattern::Rank rank;
        if (!pattern.match(name, rank)) continue;
        const Entry& entry = entries_[e];
        const uint32_t folder = parentOf(entry);
        if (folder != shapeFolder) {
            shapeFolder = folder;
            folderDepth = 0;
            folderLength = 0;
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
        match.nameOffset = uint32_t(names.size());
        match.nameLength = uint16_t(std::min<size_t>(name.size(), 0xFFFF));
        match.depth = uint16_t(std::min<uint32_t>(folderDepth, 0xFFFF));
        match.rank = rank;
        names.append(name.substr(0, match.nameLength));
        out.push_back(match);
    }
    return std::max(end, std::max(from, 1u));
}

bool TreeIndex::entryFacts(uint32_t entry, std::string& path, bool& isFolder, uint64_t& bytes, bool& sizeKnown) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (entry == 0 || entry >= entries_.size()) return false;
    const Entry& e = entries_[entry];
    path = entryPathLocked(entry);
    isFolder = (e.parentAndFlags & kFolderFlag) != 0;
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

size_t TreeIndex::memoryBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.capacity() * sizeof(Entry) + folders_.capacity() * sizeof(Folder) +
           sortedSubfolders_.capacity() * sizeof(uint32_t) + names_.capacity() + sizeof(*this);
}
