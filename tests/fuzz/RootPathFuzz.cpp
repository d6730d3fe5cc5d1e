// Fuzzes the reading of "Path.cfg": whatever the file holds, the root path
// is a terminated string of 1 to 255 bytes without a line feed, written only
// inside its 256-byte buffer. Each input is written as "Path.cfg" in a
// scratch working folder made at start-up.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/RootPath.h"

namespace {

char gFolder[] = "/tmp/kelvane-fuzz-pathcfg-XXXXXX";

// libFuzzer ends through exit(), so the scratch folder goes away with it.
void removeScratchFolder() {
    std::remove("Path.cfg");
    ::rmdir(gFolder);
}

bool enterScratchFolder() {
    if (!::mkdtemp(gFolder) || ::chdir(gFolder) != 0) return false;
    std::atexit(removeScratchFolder);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = enterScratchFolder();
    if (!ready) std::abort();

    std::FILE* file = std::fopen("Path.cfg", "wb");
    if (!file) std::abort();
    if (size && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);

    // Exactly 256 bytes on the heap, so a write past them is caught.
    char* rootPath = static_cast<char*>(std::malloc(256));
    std::memset(rootPath, 'x', 256);
    readRootPath(rootPath);
    const void* end = std::memchr(rootPath, 0, 256);
    if (!end) std::abort();
    const size_t length = size_t(static_cast<const char*>(end) - rootPath);
    if (length == 0 || std::memchr(rootPath, '\n', length)) std::abort();
    // The path is the first line's opening bytes, or "./" for an empty line.
    if (std::memcmp(rootPath, "./", 3) != 0 && (length > size || std::memcmp(rootPath, data, length) != 0))
        std::abort();
    std::free(rootPath);
    return 0;
}
