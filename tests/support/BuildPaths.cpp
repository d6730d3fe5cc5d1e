// The build's own paths, handed in by CMake for this one file.
#include "support/BuildPaths.h"

const std::string& sourceDir() {
    static const std::string dir = KELVANE_SOURCE_DIR;
    return dir;
}

const std::string& viewerBinary() {
    static const std::string binary = KELVANE_BINARY;
    return binary;
}
