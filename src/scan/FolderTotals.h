// FolderTotals: what lies below a folder once the scan has read it all.
#pragma once

#include <cstdint>

#include "folders/SizeMeasure.h"

struct FolderTotals {
    uint64_t bytes = 0;       // apparent bytes of the folder itself and all below it, hard links once
    uint64_t diskBytes = 0;   // disk usage of the same entries (allocated blocks), hard links once
    uint64_t files = 0;       // entries that are no folders (links included), all levels
    uint64_t folders = 0;     // folders below it, all levels, itself not counted
    uint64_t unreadable = 0;  // folders that could not be read, itself included

    uint64_t bytesBy(SizeMeasure measure) const { return measure == SizeMeasure::DiskUsage ? diskBytes : bytes; }
};
