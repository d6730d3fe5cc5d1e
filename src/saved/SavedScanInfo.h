// SavedScanInfo: what a saved scan says about itself, beside the tree: the
// format's minor version, the program that wrote it, when, and the path of
// the folder it scanned (its root entry's name).
#pragma once

#include <cstdint>
#include <string>

struct SavedScanInfo {
    uint64_t minorVersion = 0;
    std::string program;    // "progname", empty when not given
    int64_t timestamp = 0;  // seconds since 1970 when written; 0 when not given
    std::string rootName;   // raw bytes, as the file gives it ("/data", "."...)
};
