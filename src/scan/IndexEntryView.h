// IndexEntryView: one entry of the index handed out by value, so the caller
// keeps nothing that points into the index while the scan goes on.
#pragma once

#include <cstdint>
#include <string>

#include "folders/SizeMeasure.h"

struct IndexEntryView {
    std::string name;  // raw bytes
    bool folder = false;
    uint64_t size = 0;       // apparent bytes: a file's size, a folder's own size
    uint64_t diskBytes = 0;  // disk usage (allocated blocks) of the same
    uint32_t folderId = 0;   // for a folder: its id in the index; else unused

    uint64_t bytesBy(SizeMeasure measure) const { return measure == SizeMeasure::DiskUsage ? diskBytes : size; }
};
