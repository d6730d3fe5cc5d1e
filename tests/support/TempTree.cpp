// Temporary folder trees on real disk for listing and layout tests.
#include "support/TempTree.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
// chmod follows symbolic links, and trees under test hold links to "/" and
// to their own ancestors: only real folders get their permissions back.
bool isFolder(int type) { return type == FTW_D || type == FTW_DP || type == FTW_DNR; }

// Callback of the second walk, which visits a folder after its contents, so each folder should be
// empty by the time remove() reaches it.
int removeEntry(const char* path, const struct stat*, int type, struct FTW*) {
    if (isFolder(type)) ::chmod(path, 0700);  // a test may have taken permissions away
    ::remove(path);
    // Zero tells nftw to go on, so one entry that cannot be removed does not end the clean-up of
    // the rest.
    return 0;
}
}  // namespace

TempTree::TempTree() {
    std::string pattern = "/tmp/kelvane-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, zero-terminated buffer.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    root_ = std::string(buf.data()) + "/";
}

TempTree::~TempTree() {
    // Restore permissions top-down first so nftw can descend, then remove depth-first.
    ::nftw(
        root_.c_str(),
        [](const char* p, const struct stat* s, int type, struct FTW*) {
            if (isFolder(type)) ::chmod(p, 0700);
            (void)s;
            return 0;
        },
        64, FTW_PHYS);
    ::nftw(root_.c_str(), removeEntry, 64, FTW_DEPTH | FTW_PHYS);
}

// Makes one level only, so the parent must exist. The result of the call is not checked, and a
// folder that is already there is simply returned.
std::string TempTree::mkdir(const std::string& relative) {
    std::string p = root_ + relative;
    ::mkdir(p.c_str(), 0755);
    if (p.back() != '/') p += '/';
    return p;
}

void TempTree::file(const std::string& relative, size_t bytes) {
    std::string p = root_ + relative;
    int fd = ::open(p.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + p);
    // ftruncate sets the length without writing data, so a test can ask for a huge file cheaply;
    // it reads as zeros.
    if (bytes > 0 && ::ftruncate(fd, off_t(bytes)) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot size " + p);
    }
    ::close(fd);
}

void TempTree::files(const std::string& folder, int count) {
    // An empty folder means the root itself: "" gives "f0", while "a" and "a/" both give "a/f0".
    // The folder must exist already.
    std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (int i = 0; i < count; ++i) file(prefix + "f" + std::to_string(i));
}

void TempTree::folders(const std::string& folder, int count) {
    std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (int i = 0; i < count; ++i) mkdir(prefix + "d" + std::to_string(i));
}

// The target is stored as given, without root_ in front, so it may dangle, be absolute or lead
// back to an ancestor.
void TempTree::symlink(const std::string& target, const std::string& relative) {
    std::string p = root_ + relative;
    if (::symlink(target.c_str(), p.c_str()) != 0) throw std::runtime_error("symlink failed");
}

std::string TempTree::deepChain(const std::string& relative, const std::string& name, int levels,
                                const std::function<std::string(int)>& fileName) {
    std::string path = root_ + relative;
    if (!path.empty() && path.back() != '/') path.push_back('/');
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    for (int level = 0; level < levels; ++level) {
        const int file = ::openat(fd, fileName(level).c_str(), O_CREAT | O_WRONLY, 0644);
        // mkdirat fails on an existing name, so the chain must start where `name` is not yet
        // taken.
        const bool made = ::mkdirat(fd, name.c_str(), 0755) == 0 && file >= 0;
        if (file >= 0) ::close(file);
        const int next = made ? ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY) : -1;
        ::close(fd);
        if (next < 0) throw std::runtime_error("cannot make level " + std::to_string(level) + " below " + path);
        fd = next;
        // Only text from here on: the loop works from descriptors, so this string may outgrow the
        // system's path limit.
        path += name + "/";
    }
    ::close(fd);
    return path;
}
