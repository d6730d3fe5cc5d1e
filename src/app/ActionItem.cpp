// The item under the crosshair and the rules actions keep to.
#include "app/ActionItem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "folders/DirEntryArray.h"
#include "folders/DirectoryReader.h"
#include "world/Room.h"

// Turns a crosshair pick into an item named relative to the root, and decides from the disk's
// present state whether an action on that item may go ahead. The item is filled from the room's
// listing, so its sizes can be out of date; refusalFor therefore looks the name up again through a
// descriptor of its parent folder. An empty string from refusalFor means consent, and any other
// text is the reason shown. absoluteRoot stands apart and works on the path text alone, without
// resolving links.
bool actionItemOf(const PickResult& pick, const std::string& rootPath, ActionItem& item) {
    if (!pick.room || pick.index < 0) return false;
    const Room& room = *pick.room;
    const auto index = size_t(pick.index);
    std::string name;
    if (pick.kind == PickKind::Opening && index < room.subfolders().size()) {
        name.assign(room.subfolders()[index].name);
        item.folder = true;
        item.size = 0;
        item.diskBytes = 0;
    } else if (pick.kind == PickKind::Block && index < room.files().size()) {
        name.assign(room.files()[index].name);
        item.folder = false;
        item.size = room.files()[index].size;
        item.diskBytes = room.files()[index].diskBytes;
    } else {
        return false;
    }
    const std::string folder = room.path();
    // By now folder and the sizes are already written, so item counts only when true is returned.
    if (folder.compare(0, rootPath.size(), rootPath) != 0) return false;
    // With root "/data/" and room path "/data/a/", a file "b.txt" becomes "a/b.txt".
    item.relative = folder.substr(rootPath.size()) + name;
    item.name = name;
    return true;
}

std::string refusalFor(DirectoryReader& reader, const ActionItem& item, bool worldIsDisk, ActionUse use) {
    if (!worldIsDisk) return "this world is a saved scan, not the disk";
    const std::string& relative = item.relative;
    if (relative.empty() || relative == ".") return "that is the root itself";
    if (relative[0] == '/') return "that lies outside the root";
    // Every part a plain name: ".." would climb out of the root.
    for (size_t start = 0; start <= relative.size();) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return "that lies outside the root";
        start = end + 1;
    }
    const size_t slash = relative.rfind('/');
    // The parent keeps its "/": "a/b.txt" splits into "a/" and "b.txt", while a plain "b.txt" has
    // the empty parent, the root itself.
    const std::string parent = slash == std::string::npos ? "" : relative.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    const int parentFd = reader.openFolderBelowRoot(parent, true);
    if (parentFd < 0) {
        const int error = errno;
        if (error == ELOOP || error == ENOTDIR) return "a link lies on the way to it";
        return std::string("its folder cannot be reached: ") + std::strerror(error);
    }
    struct stat folderInfo;
    struct stat info;
    const bool folderKnown = ::fstat(parentFd, &folderInfo) == 0;
    const int found = ::fstatat(parentFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW);
    // Copied before close, which may overwrite errno; it has meaning only when fstatat failed.
    const int error = errno;
    ::close(parentFd);
    if (found != 0)
        return error == ENOENT ? "it is no longer there" : std::string("cannot look at it: ") + std::strerror(error);
    if (S_ISLNK(info.st_mode)) {
        if (use == ActionUse::CopyPath) return "";
        return "it is a link: actions never follow links";
    }
    if (!folderKnown) return "its folder cannot be looked at";
    if (info.st_dev != folderInfo.st_dev) return "it is a mount point";
    return "";
}

std::string absoluteRoot(const std::string& rootPath) {
    std::string root = rootPath;
    if (root.empty() || root[0] != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd)) {
            std::string base(cwd);
            if (base.back() != '/') base.push_back('/');
            // From "/srv", both "./sub" and "sub" become "/srv/sub".
            root = root.compare(0, 2, "./") == 0 ? base + root.substr(2) : base + root;
        }
    }
    if (root.empty() || root.back() != '/') root.push_back('/');
    return root;
}
