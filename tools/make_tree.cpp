// Makes deterministic synthetic folder trees for the benchmarks: a full tree
// of the given depth and fan-out with the same number of files in every
// folder. Names and sizes come from a fixed pseudo-random sequence, so two
// runs with the same shape give byte-identical listings; files are sparse
// (their size is set, no data is written), so even the large tree costs
// little disk.
//
//   kelvane_make_tree PRESET [FOLDER]
//   kelvane_make_tree --depth D --fanout F --files N [--spine] FOLDER
//
// Presets (folders / files): small (111 / 1,998), medium (1,885 / 39,585),
// large (22,621 / 407,178), wide (1 / 100,000), spine (181 / 543: thirty
// levels of six subfolders, only the first of which goes on down). FOLDER defaults to
// /tmp/kelvane-trees/PRESET. A tree that is already complete (its stamp file
// FOLDER.stamp names the same shape) is left as it is; anything else at
// FOLDER is refused rather than mixed with the new tree.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Shape {
    const char* name;
    int depth;       // levels of subfolders below the root
    int fanout;      // subfolders per folder above the last level
    long filesEach;  // files in every folder
    bool spine;      // only the first subfolder of each folder has subfolders of its own
};

const Shape kPresets[] = {
    {"small", 2, 10, 18, false},
    {"medium", 3, 12, 21, false},
    {"large", 4, 12, 18, false},
    {"wide", 0, 0, 100000, false},
    // Thirty levels, each room about 0.13 as wide as its parent: for reaching deep.
    {"spine", 30, 6, 3, true},
};

// A fixed 64-bit linear congruential sequence; the high bits are used.
struct Sequence {
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return uint32_t(state >> 33);
    }
};

const char* const kExtensions[] = {".txt", ".c", ".h", ".png", ".dat", ".md", ".json", ""};

// "prefix" + zero-padded index + "_" + 0..11 random letters + extension, so
// names run from about 8 to 30 bytes like those of a real tree.
std::string entryName(Sequence& seq, char prefix, long index, bool withExtension) {
    char head[32];
    std::snprintf(head, sizeof head, "%c%06ld_", prefix, index);
    std::string name(head);
    const uint32_t letters = seq.next() % 12;
    for (uint32_t k = 0; k < letters; ++k) name.push_back(char('a' + seq.next() % 26));
    if (withExtension) name += kExtensions[seq.next() % 8];
    return name;
}

struct Counts {
    long folders = 0;
    long files = 0;
};

bool fail(const std::string& what) {
    std::fprintf(stderr, "kelvane_make_tree: %s: %s\n", what.c_str(), std::strerror(errno));
    return false;
}

// Fills the open folder dirFd (already counted) and makes its subfolders.
bool fillFolder(int dirFd, const std::string& path, const Shape& shape, int level, Sequence& seq, Counts& counts) {
    for (long f = 0; f < shape.filesEach; ++f) {
        const std::string name = entryName(seq, 'f', f, true);
        // Sizes spread over 0 .. 4 MiB; sparse, so nothing is written.
        const off_t size = off_t(seq.next() % (4u << 20));
        const int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return fail(path + name);
        const bool sized = size == 0 || ::ftruncate(fd, size) == 0;
        ::close(fd);
        if (!sized) return fail(path + name);
        ++counts.files;
    }
    if (level >= shape.depth) return true;
    for (int d = 0; d < shape.fanout; ++d) {
        const std::string name = entryName(seq, 'd', d, false);
        if (::mkdirat(dirFd, name.c_str(), 0755) != 0) return fail(path + name);
        const int childFd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (childFd < 0) return fail(path + name);
        ++counts.folders;
        // Along a spine the side folders hold files only.
        const int childLevel = shape.spine && d > 0 ? shape.depth : level + 1;
        const bool ok = fillFolder(childFd, path + name + "/", shape, childLevel, seq, counts);
        ::close(childFd);
        if (!ok) return false;
    }
    return true;
}

std::string stampText(const Shape& shape) {
    char text[128];
    std::snprintf(text, sizeof text, "depth %d fanout %d files %ld%s\n", shape.depth, shape.fanout, shape.filesEach,
                  shape.spine ? " spine" : "");
    return text;
}

bool readFile(const std::string& path, std::string& out) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char buffer[256];
    const size_t got = std::fread(buffer, 1, sizeof buffer, file);
    std::fclose(file);
    out.assign(buffer, got);
    return true;
}

bool makeTree(const Shape& shape, std::string root) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    const std::string stamp = root + ".stamp";
    const std::string wanted = stampText(shape);
    std::string found;
    if (readFile(stamp, found) && found == wanted) {
        std::printf("%s: already made (%s)\n", root.c_str(), stamp.c_str());
        return true;
    }
    if (::mkdir(root.c_str(), 0755) != 0) {
        if (errno == EEXIST)
            std::fprintf(stderr,
                         "kelvane_make_tree: %s exists and is not a complete tree of this shape; "
                         "remove it first\n",
                         root.c_str());
        else
            fail(root);
        return false;
    }
    const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) return fail(root);
    Sequence seq{uint64_t(shape.depth) * 1000003u + uint64_t(shape.fanout) * 1009u + uint64_t(shape.filesEach)};
    Counts counts;
    counts.folders = 1;
    const bool ok = fillFolder(rootFd, root + "/", shape, 0, seq, counts);
    ::close(rootFd);
    if (!ok) return false;
    FILE* file = std::fopen(stamp.c_str(), "wb");
    if (!file) return fail(stamp);
    std::fputs(wanted.c_str(), file);
    std::fclose(file);
    std::printf("%s: %ld folders, %ld files\n", root.c_str(), counts.folders, counts.files);
    return true;
}

int usage() {
    std::fputs(
        "usage: kelvane_make_tree small|medium|large|wide|spine [FOLDER]\n"
        "       kelvane_make_tree --depth D --fanout F --files N [--spine] FOLDER\n",
        stderr);
    return 2;
}

bool parseWhole(const char* text, long low, long high, long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == 0 && value >= low && value <= high;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    if (argv[1][0] != '-') {
        if (argc > 3) return usage();
        for (const Shape& shape : kPresets) {
            if (std::strcmp(shape.name, argv[1]) != 0) continue;
            const std::string root = argc == 3 ? std::string(argv[2]) : std::string("/tmp/kelvane-trees/") + shape.name;
            if (argc == 2) ::mkdir("/tmp/kelvane-trees", 0755);
            return makeTree(shape, root) ? 0 : 1;
        }
        return usage();
    }
    Shape shape{"custom", 0, 0, 0, false};
    const char* root = nullptr;
    for (int i = 1; i < argc; ++i) {
        long value = 0;
        if (i + 1 < argc && std::strcmp(argv[i], "--depth") == 0 && parseWhole(argv[i + 1], 0, 64, value)) {
            shape.depth = int(value);
            ++i;
        } else if (i + 1 < argc && std::strcmp(argv[i], "--fanout") == 0 && parseWhole(argv[i + 1], 0, 100000, value)) {
            shape.fanout = int(value);
            ++i;
        } else if (i + 1 < argc && std::strcmp(argv[i], "--files") == 0 &&
                   parseWhole(argv[i + 1], 0, 10000000, value)) {
            shape.filesEach = value;
            ++i;
        } else if (std::strcmp(argv[i], "--spine") == 0) {
            shape.spine = true;
        } else if (argv[i][0] != '-' && !root) {
            root = argv[i];
        } else {
            return usage();
        }
    }
    if (!root) return usage();
    return makeTree(shape, root) ? 0 : 1;
}
