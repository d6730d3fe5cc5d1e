// Folder listing: the folder is opened here and read by the shared
// per-folder read (folders/FolderRead.h), or taken from a listing source
// (the background scan's index) that already holds it.
//
// Folders below the root are opened from the root's descriptor: with one
// openat2 call (no links, nothing outside the root) where the kernel has
// it, else one openat per name with O_NOFOLLOW. At most three descriptors
// are open at once (the root, the walk's current folder and the next one),
// so a tight descriptor limit costs nothing.
#include "folders/DirectoryReader.h"

#include "folders/FolderRead.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Flags of the folder that is finally listed. O_NONBLOCK keeps a FIFO given
// as the folder itself from hanging the open; O_DIRECTORY then refuses it.
const int kListFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
// Flags of the folders passed through: search permission is all a path
// lookup needs, so O_PATH asks no more of them than opening by path did.
const int kPassFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
// How deep and how long a path below the root may be. A path of one system
// call's length (PATH_MAX) is no limit here, but the world needs one: every
// level is one more step of the drawing's recursion, and a room's path is
// made from its parent chain each time it is listed or shown. 2048 levels
// is as deep as names of one character reached under PATH_MAX; 32 KiB lets
// 255-byte names go 128 levels down, and keeps those paths short work.
const size_t kMaxDepthBelowRoot = 2048;
const size_t kMaxPathBytes = size_t(32) << 10;
// How often openat2 is retried when the kernel saw a rename race and asked
// for another try; after that the name-by-name walk takes over.
const int kOpenat2Retries = 4;
// The most each of the reader's scratch listings keeps between listings:
// enough for every ordinary folder, so only a huge one allocates twice.
const size_t kKeptScratchBytes = size_t(64) << 10;

// Splits "dir/prefix" into the folder to open and the name prefix to keep.
// "dir/" keeps everything in dir; a path without "/" means the working
// folder (folder ""); "/x" is the root folder with prefix "x".
void splitFolderPath(const char* folderPath, std::string& folder, std::string& prefix) {
    const char* slash = std::strrchr(folderPath, '/');
    if (!slash) {
        folder.clear();
        prefix = folderPath;
        return;
    }
    folder.assign(folderPath, size_t(slash - folderPath) + 1);
    prefix = slash + 1;
}

int openAsGiven(const std::string& folder, int flags) { return ::open(folder.empty() ? "." : folder.c_str(), flags); }

void closeUnlessRoot(int fd, int rootFd) {
    if (fd >= 0 && fd != rootFd) ::close(fd);
}

// The walk's end as a descriptor opened with lastFlags (for reading, or
// O_PATH for metadata only). Most walks open their
// last folder for reading already; one that ended on a folder passed
// through (the start itself, or a path ending in ".") reopens it.
int listable(int current, int from, bool readable, int lastFlags) {
    if (readable) return current;
    const int fd = ::openat(current, ".", lastFlags);
    closeUnlessRoot(current, from);
    return fd;
}

}  // namespace

DirectoryReader::DirectoryReader() = default;

DirectoryReader::DirectoryReader(const std::string& rootPath) : rootKnown_(true) {
    std::string prefix;
    splitFolderPath(rootPath.c_str(), root_, prefix);
}

DirectoryReader::~DirectoryReader() {
    if (rootFd_ >= 0) ::close(rootFd_);
}

// Name by name from `from`: each name must be a real folder (O_NOFOLLOW with
// O_DIRECTORY refuses a link), and ".." is refused so the walk stays below
// where it started. Empty names and "." (from "a//b" or "a/./b") are skipped.
int DirectoryReader::walkWithOpenat(int from, const std::string& relative, int lastFlags) {
    int current = from;
    bool readable = false;  // current was opened with kListFlags
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string name = relative.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            closeUnlessRoot(current, from);
            errno = EXDEV;
            return -1;
        }
        const bool last = relative.find_first_not_of('/', start) == std::string::npos;
        const int next = ::openat(current, name.c_str(), (last ? lastFlags : kPassFlags) | O_NOFOLLOW);
        closeUnlessRoot(current, from);
        if (next < 0) return -1;
        current = next;
        readable = last;
    }
    return listable(current, from, readable, lastFlags);
}

// The path beneath `from` in as few openat2 calls as the path limit allows:
// a path longer than PATH_MAX goes in pieces cut at a "/". The kernel
// refuses every link (RESOLVE_NO_SYMLINKS) and anything outside `from`
// (RESOLVE_BENEATH), including ".." and absolute names.
int DirectoryReader::walkWithOpenat2(int from, const std::string& relative, int lastFlags) {
#ifdef SYS_openat2
    int current = from;
    bool readable = false;  // current was opened with kListFlags
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.size();
        if (end - start >= size_t(PATH_MAX)) {
            end = relative.rfind('/', start + size_t(PATH_MAX) - 2);
            if (end == std::string::npos || end <= start) {
                // A single name this long exists on no file system we read.
                closeUnlessRoot(current, from);
                errno = ENAMETOOLONG;
                return -1;
            }
        }
        const std::string piece = relative.substr(start, end - start);
        start = end + 1;
        const bool last = relative.find_first_not_of('/', start) == std::string::npos;
        open_how how{};
        how.flags = uint64_t(last ? lastFlags : kPassFlags);
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        long next = -1;
        for (int attempt = 0; attempt <= kOpenat2Retries; ++attempt) {
            next = ::syscall(SYS_openat2, current, piece.c_str(), &how, sizeof how);
            if (next >= 0 || errno != EAGAIN) break;
        }
        const int error = errno;
        if (next < 0 && (error == ENOSYS || error == EPERM || error == EINVAL || error == E2BIG || error == EAGAIN)) {
            // No openat2 here (an old kernel, or a sandbox that forbids it),
            // or a race the kernel would not settle: the same rules, by name.
            if (error != EAGAIN) openat2Missing_ = true;
            const int walked = walkWithOpenat(current, relative.substr(start - piece.size() - 1), lastFlags);
            closeUnlessRoot(current, from);
            return walked;
        }
        closeUnlessRoot(current, from);
        if (next < 0) {
            errno = error;
            return -1;
        }
        current = int(next);
        readable = last;
    }
    return listable(current, from, readable, lastFlags);
#else
    openat2Missing_ = true;
    return walkWithOpenat(from, relative, lastFlags);
#endif
}

int DirectoryReader::openBelowRoot(const std::string& relative, int lastFlags) {
    if (rootFd_ < 0) {
        rootFd_ = openAsGiven(root_, kPassFlags | O_NONBLOCK);
        if (rootFd_ < 0) return -1;
    }
    if (portableWalk_ || openat2Missing_) return walkWithOpenat(rootFd_, relative, lastFlags);
    return walkWithOpenat2(rootFd_, relative, lastFlags);
}

bool DirectoryReader::isBelowRoot(const std::string& folder) const {
    // Below the root when the path starts with the root's folder; a relative
    // root ("" or "x/") cannot contain an absolute path.
    return folder.compare(0, root_.size(), root_) == 0 &&
           !(folder.size() > root_.size() && folder[root_.size()] == '/');
}

int DirectoryReader::openFolder(const std::string& folder) {
    if (!rootKnown_) {
        root_ = folder;
        rootKnown_ = true;
    }
    if (!isBelowRoot(folder)) return openAsGiven(folder, kListFlags);
    const std::string relative = folder.substr(root_.size());
    if (!folderWithinBounds(relative)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return openBelowRoot(relative, kListFlags);
}

namespace {

// Where the viewer's listing collects the read's entries.
struct ListingTarget {
    DirEntryArray* files;
    DirEntryArray* folders;
};

void collectEntry(void* context, const ListedEntry& entry) {
    auto& target = *static_cast<ListingTarget*>(context);
    const DirEntry made{std::string_view(entry.name, entry.nameLength), entry.folder ? 0 : entry.size,
                        entry.folder ? 0 : entry.diskBytes};
    (entry.folder ? target.folders : target.files)->push_back(made);
}

}  // namespace

bool DirectoryReader::folderWithinBounds(const std::string& relative) const {
    return root_.size() + relative.size() <= kMaxPathBytes &&
           size_t(std::count(relative.begin(), relative.end(), '/')) <= kMaxDepthBelowRoot;
}

int DirectoryReader::openFolderBelowRoot(const std::string& relative, bool pathOnly) {
    if (!rootKnown_) {
        errno = ENOENT;
        return -1;
    }
    if (!folderWithinBounds(relative)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return openBelowRoot(relative, pathOnly ? kPassFlags : kListFlags);
}

bool DirectoryReader::listFolder(const char* folderPath, DirEntryArray& files, DirEntryArray& folders) {
    if (!folderPath) return false;
    std::string folder;
    std::string prefix;
    splitFolderPath(folderPath, folder, prefix);

    // A whole folder below the root that the index already holds is taken
    // from there: the same entries in the same order, without a second read.
    if (listingSource_ && prefix.empty() && rootKnown_ && isBelowRoot(folder) &&
        folderWithinBounds(folder.substr(root_.size())) &&
        listingSource_(folder.substr(root_.size()), files, folders)) {
        ++foldersListed_;
        entriesListed_ += files.size() + folders.size();
        return true;
    }

    const int fd = openFolder(folder);
    if (fd < 0) return false;
    // Closes the folder however the listing ends (a full memory included).
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    // The entries go into the reader's own growing arrays first, so each
    // listing handed out is one block of exactly its size.
    scratchFiles_.clear();
    scratchFolders_.clear();
    ListingTarget found{&scratchFiles_, &scratchFolders_};
    const bool whole = readOpenFolder(fd, prefix, collectEntry, &found, stopCheck_);
    if (!whole) {
        // Given up part-way: nothing of it is handed out, and a huge
        // folder's scratch goes with it.
        scratchFiles_ = DirEntryArray();
        scratchFolders_ = DirEntryArray();
        return false;
    }
    ++foldersListed_;
    entriesListed_ += scratchFiles_.size() + scratchFolders_.size();

    // Copies are exact; both are made before either output changes.
    DirEntryArray foundFiles(scratchFiles_);
    DirEntryArray foundFolders(scratchFolders_);
    files = std::move(foundFiles);
    folders = std::move(foundFolders);
    // A huge folder's scratch is not kept for the rest of the run.
    if (scratchFiles_.capacityBytes() > kKeptScratchBytes) scratchFiles_ = DirEntryArray();
    if (scratchFolders_.capacityBytes() > kKeptScratchBytes) scratchFolders_ = DirEntryArray();
    return true;
}
