// The per-folder read straight over getdents64. One pass; the entry type
// comes from d_type where the file system supplies it, and a metadata call
// (fstatat on the open folder, links not followed) is made only when a size
// is needed or the type is unknown. A directory stream (fdopendir) would
// add a metadata call and two descriptor-flag calls per folder.
#include "folders/FolderRead.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

bool readOpenFolder(int fd, const std::string& prefix, ListedEntrySink sink, void* context, const ReadStopCheck& stop) {
    alignas(dirent64) char buffer[32768];  // as much as a directory stream reads at once
    unsigned sinceStopCheck = 0;           // entries since the last look at `stop`
    for (;;) {
        const ssize_t filled = ::getdents64(fd, buffer, sizeof buffer);
        if (filled < 0 && errno == EINTR) continue;
        if (filled <= 0) break;  // the end, or a read error: keep what was listed
        for (ssize_t at = 0; at < filled;) {
            const dirent64* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (isDotOrDotDot(name)) continue;
            if (stop && ++sinceStopCheck == kEntriesPerStopCheck) {
                sinceStopCheck = 0;
                if (stop()) return false;
            }
            if (!prefix.empty() && std::strncmp(name, prefix.c_str(), prefix.size()) != 0) continue;

            ListedEntry listed;
            listed.name = name;
            listed.nameLength = std::strlen(name);
            // A subfolder needs no size, so a known DT_DIR costs no metadata call.
            if (entry->d_type == DT_DIR) {
                listed.folder = true;
                sink(context, listed);
                continue;
            }
            struct stat info;
            if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT) continue;  // gone since it was listed
                // Unreadable metadata: keep the entry, as a file of no size.
                sink(context, listed);
                continue;
            }
            if (S_ISDIR(info.st_mode)) {
                listed.folder = true;
            } else {
                // Links, FIFOs, sockets and devices are files here; none is opened.
                listed.size = uint64_t(info.st_size);
                listed.diskBytes = uint64_t(info.st_blocks) * kStatBlockBytes;
                listed.inode = uint64_t(info.st_ino);
                listed.links = uint64_t(info.st_nlink);
            }
            sink(context, listed);
        }
    }
    return true;
}
