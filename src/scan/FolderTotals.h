// FolderTotals: what lies below a folder once the scan has read it all.
#pragma once

#include <cstdint>

struct FolderTotals {
    uint64_t bytes = 0;       // apparent bytes of the folder itself and all below it, hard links once
    uint64_t files = 0;       // entries that are no folders (links included), all levels
    uint64_t folders = 0;     // folders below it, all levels, itself not counted
    uint64_t unreadable = 0;  // folders that could not be read, itself included
};
