// Data file lookup: working folder first, then the fallback data folders.
#include "app/DataFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

std::string executableFolder() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return std::string();
    std::string path(buf, size_t(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The fallback folders, in search order. KELVANE_DATA_DIR, when set,
// replaces them (tests use it to make files missing for real).
std::vector<std::string> fallbackFolders() {
    const char* dir = std::getenv("KELVANE_DATA_DIR");
    if (dir && *dir) return {std::string(dir) + "/"};  // empty counts as unset
    const std::string exe = executableFolder();
    std::vector<std::string> folders;
    if (!exe.empty()) {
        folders.push_back(exe + "../" KELVANE_INSTALL_DATADIR "/");  // installed: bin/../share/kelvane
        folders.push_back(exe + "assets/");
    }
    folders.push_back(KELVANE_SOURCE_ASSETS "/");  // the build tree's own checkout
    return folders;
}

// A folder or FIFO of the same name is readable too, but is no data file:
// it must not hide a good copy further down the list. A link to a regular
// file counts as the file.
bool readableRegularFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

}  // namespace

std::string dataFilePath(const char* name) {
    if (readableRegularFile(name)) return name;
    for (const std::string& folder : fallbackFolders()) {
        std::string candidate = folder + name;  // not const: returned by move
        if (readableRegularFile(candidate)) return candidate;
    }
    return name;
}
