// Folder listing straight over getdents64 on the open folder. One pass; the
// entry type comes from d_type where the file system supplies it, and a
// metadata call (fstatat on the open folder, links not followed) is made
// only when a size is needed or the type is unknown. A directory stream
// (fdopendir) would add a metadata call and two descriptor-flag calls per
// folder, a tenth of all the calls a whole-tree listing makes.
//
// Folders below the root are opened from the root's descriptor: with one
// openat2 call (no links, nothing outside the root) where the kernel has
// it, else one openat per name with O_NOFOLLOW. At most three descriptors
// are open at once (the root, the walk's current folder and the next one),
// so a tight descriptor limit costs nothing.
#include "folders/DirectoryReader.h"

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

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool hasPrefix(const char* name, const std::string& prefix) {
    return std::strncmp(name, prefix.c_str(), prefix.size()) == 0;
}

int openAsGiven(const std::string& folder, int flags) {
    return ::open(folder.empty() ? "." : folder.c_str(), flags);
}

void closeUnlessRoot(int fd, int rootFd) {
    if (fd >= 0 && fd != rootFd) ::close(fd);
}

// The walk's end as a descriptor open for reading. Most walks open their
// last folder for reading already; one that ended on a folder passed
// through (the start itself, or a path ending in ".") reopens it.
int listable(int current, int from, bool readable) {
    if (readable) return current;
    const int fd = ::openat(current, ".", kListFlags);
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
int DirectoryReader::walkWithOpenat(int from, const std::string& relative) {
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
        const int next = ::openat(current, name.c_str(), (last ? kListFlags : kPassFlags) | O_NOFOLLOW);
        closeUnlessRoot(current, from);
        if (next < 0) return -1;
        current = next;
        readable = last;
    }
    return listable(current, from, readable);
}

// The path beneath `from` in as few openat2 calls as the path limit allows:
// a path longer than PATH_MAX goes in pieces cut at a "/". The kernel
// refuses every link (RESOLVE_NO_SYMLINKS) and anything outside `from`
// (RESOLVE_BENEATH), including ".." and absolute names.
int DirectoryReader::walkWithOpenat2(int from, const std::string& relative) {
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
        how.flags = uint64_t(last ? kListFlags : kPassFlags);
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        long next = -1;
        for (int attempt = 0; attempt <= kOpenat2Retries; ++attempt) {
            next = ::syscall(SYS_openat2, current, piece.c_str(), &how, sizeof how);
            if (next >= 0 || errno != EAGAIN) break;
        }
        const int error = errno;
        if (next < 0 && (error == ENOSYS || error == EPERM || error == EINVAL || error == E2BIG ||
                         error == EAGAIN)) {
            // No openat2 here (an old kernel, or a sandbox that forbids it),
            // or a race the kernel would not settle: the same rules, by name.
            if (error != EAGAIN) openat2Missing_ = true;
            const int walked = walkWithOpenat(current, relative.substr(start - piece.size() - 1));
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
    return listable(current, from, readable);
#else
    openat2Missing_ = true;
    return walkWithOpenat(from, relative);
#endif
}

int DirectoryReader::openBelowRoot(const std::string& relative) {
    if (rootFd_ < 0) {
        rootFd_ = openAsGiven(root_, kPassFlags | O_NONBLOCK);
        if (rootFd_ < 0) return -1;
    }
    if (portableWalk_ || openat2Missing_) return walkWithOpenat(rootFd_, relative);
    return walkWithOpenat2(rootFd_, relative);
}

int DirectoryReader::openFolder(const std::string& folder) {
    if (!rootKnown_) {
        root_ = folder;
        rootKnown_ = true;
    }
    // Below the root when the path starts with the root's folder; a relative
    // root ("" or "x/") cannot contain an absolute path.
    const bool below = folder.compare(0, root_.size(), root_) == 0 &&
                       !(folder.size() > root_.size() && folder[root_.size()] == '/');
    if (!below) return openAsGiven(folder, kListFlags);
    if (folder.size() > kMaxPathBytes ||
        size_t(std::count(folder.begin() + long(root_.size()), folder.end(), '/')) > kMaxDepthBelowRoot) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return openBelowRoot(folder.substr(root_.size()));
}

bool DirectoryReader::listFolder(const char* folderPath, DirEntryArray& files,
                                 DirEntryArray& folders) {
    if (!folderPath) return false;
    std::string folder;
    std::string prefix;
    splitFolderPath(folderPath, folder, prefix);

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
    alignas(dirent64) char buffer[32768];  // as much as a directory stream reads at once
    for (;;) {
        const ssize_t filled = ::getdents64(fd, buffer, sizeof buffer);
        if (filled < 0 && errno == EINTR) continue;
        if (filled <= 0) break;  // the end, or a read error: keep what was listed
        for (ssize_t at = 0; at < filled;) {
            const dirent64* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (isDotOrDotDot(name) || !hasPrefix(name, prefix)) continue;

            // A subfolder needs no size, so a known DT_DIR costs no metadata call.
            if (entry->d_type == DT_DIR) {
                scratchFolders_.push_back(DirEntry{name, 0});
                continue;
            }
            struct stat info;
            if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT) continue;  // gone since it was listed
                // Unreadable metadata: keep the entry, as what d_type says it is.
                scratchFiles_.push_back(DirEntry{name, 0});
                continue;
            }
            if (S_ISDIR(info.st_mode)) {
                scratchFolders_.push_back(DirEntry{name, 0});
            } else {
                // Links, FIFOs, sockets and devices are files here; none is opened.
                scratchFiles_.push_back(DirEntry{name, uint32_t(uint64_t(info.st_size))});
            }
        }
    }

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
