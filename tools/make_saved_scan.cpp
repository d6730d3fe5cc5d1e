// Makes a deterministic synthetic saved scan (the JSON export format) of a
// given number of entries, for the scale benchmark: a full tree five levels
// deep, 30 files in every folder and as many subfolders as it takes to reach
// the count, cut off once the count is reached. Names and sizes come from a
// fixed pseudo-random sequence, so two runs give the same bytes.
//
//   kelvane_make_saved_scan ENTRIES [FILE]     (FILE "-" or none: stdout)
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every folder's files, and the tree's depth below the root.
const uint64_t kFilesPerFolder = 30;
const int kDepth = 5;
// File name endings, so the names look like a real tree's.
const char* const kEndings[] = {".txt", ".jpg", ".c", ".h", ".o", ".log", ".json", ".png", ".mp3", ""};

uint64_t gState = 0x2545F4914F6CDD1Dull;
uint64_t nextRandom() {
    gState ^= gState << 13;
    gState ^= gState >> 7;
    gState ^= gState << 17;
    return gState;
}

// Entries of a full tree with `fanout` subfolders a folder, kDepth deep.
uint64_t fullTreeEntries(uint64_t fanout) {
    uint64_t folders = 0, level = 1;
    for (int d = 0; d <= kDepth; ++d) {
        folders += level;
        level *= fanout;
    }
    return folders * kFilesPerFolder + folders - 1;  // every folder but the root is an entry
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: kelvane_make_saved_scan ENTRIES [FILE]\n", stderr);
        return 2;
    }
    const uint64_t wanted = std::strtoull(argv[1], nullptr, 10);
    if (wanted == 0) {
        std::fputs("kelvane_make_saved_scan: ENTRIES must be a whole number above 0\n", stderr);
        return 2;
    }
    FILE* out = stdout;
    if (argc == 3 && std::strcmp(argv[2], "-") != 0) {
        out = std::fopen(argv[2], "wb");
        if (!out) {
            std::fprintf(stderr, "kelvane_make_saved_scan: %s: %s\n", argv[2], std::strerror(errno));
            return 1;
        }
    }
    static char buffer[1 << 20];
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
    uint64_t fanout = 1;
    while (fullTreeEntries(fanout) < wanted) ++fanout;

    std::fputs("[1,2,{\"progname\":\"kelvane_make_saved_scan\",\"timestamp\":1700000000},\n", out);
    std::fputs("[{\"name\":\"/synthetic\",\"asize\":4096,\"dsize\":4096}", out);
    // The open folders: how many subfolders each has still to write.
    std::vector<uint64_t> open{fanout};
    uint64_t written = 0, files = 0, folders = 0;
    // The root's files first, then down into its subfolders one by one.
    auto writeFiles = [&]() {
        for (uint64_t i = 0; i < kFilesPerFolder && written < wanted; ++i, ++written) {
            const uint64_t r = nextRandom();
            const uint64_t size = (r >> 8) % (r % 7 == 0 ? 50000000 : 200000);
            std::fprintf(out, ",\n{\"name\":\"file%llu%s\",\"asize\":%llu,\"dsize\":%llu}",
                         static_cast<unsigned long long>(files++), kEndings[r % 10],
                         static_cast<unsigned long long>(size),
                         static_cast<unsigned long long>((size + 4095) / 4096 * 4096));
        }
    };
    writeFiles();
    while (!open.empty()) {
        if (open.back() == 0 || written >= wanted) {
            std::fputc(']', out);
            open.pop_back();
            continue;
        }
        --open.back();
        ++written;
        std::fprintf(out, ",\n[{\"name\":\"folder%llu\",\"asize\":4096,\"dsize\":4096}",
                     static_cast<unsigned long long>(folders++));
        writeFiles();
        open.push_back(open.size() < size_t(kDepth) ? fanout : 0);
    }
    std::fputs("]\n", out);
    if (std::fflush(out) != 0 || (out != stdout && std::fclose(out) != 0)) {
        std::fputs("kelvane_make_saved_scan: write failed\n", stderr);
        return 1;
    }
    return 0;
}
