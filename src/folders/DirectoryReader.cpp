// Folder listing straight over getdents64 on the open folder. One pass; the
// entry type comes from d_type where the file system supplies it, and a
// metadata call (fstatat on the open folder, links not followed) is made
// only when a size is needed or the type is unknown. A directory stream
// (fdopendir) would add a metadata call and two descriptor-flag calls per
// folder, a tenth of all the calls a whole-tree listing makes.
#include "folders/DirectoryReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Splits "dir/prefix" into the folder to open and the name prefix to keep.
// "dir/" keeps everything in dir; a path without "/" means the working
// folder; "/x" is the root folder with prefix "x".
void splitFolderPath(const char* folderPath, std::string& folder, std::string& prefix) {
    const char* slash = std::strrchr(folderPath, '/');
    if (!slash) {
        folder = ".";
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

}  // namespace

bool DirectoryReader::listFolder(const char* folderPath, DirEntryArray& files,
                                 DirEntryArray& folders) {
    if (!folderPath) return false;
    std::string folder;
    std::string prefix;
    splitFolderPath(folderPath, folder, prefix);

    // O_NONBLOCK keeps a FIFO given as the folder itself from hanging the
    // open; O_DIRECTORY then refuses it.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;

    DirEntryArray foundFiles;
    DirEntryArray foundFolders;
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
                foundFolders.push_back(DirEntry{name, 0});
                continue;
            }
            struct stat info;
            if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT) continue;  // gone since it was listed
                // Unreadable metadata: keep the entry, as what d_type says it is.
                foundFiles.push_back(DirEntry{name, 0});
                continue;
            }
            if (S_ISDIR(info.st_mode)) {
                foundFolders.push_back(DirEntry{name, 0});
            } else {
                // Links, FIFOs, sockets and devices are files here; none is opened.
                foundFiles.push_back(DirEntry{name, uint32_t(uint64_t(info.st_size))});
            }
        }
    }
    ::close(fd);

    // The growth slack is given back so a big room keeps only what it lists.
    foundFiles.shrink_to_fit();
    foundFolders.shrink_to_fit();
    files = std::move(foundFiles);
    folders = std::move(foundFolders);
    return true;
}
