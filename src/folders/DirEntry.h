// DirEntry: one listed folder entry as a listing hands it out, its name and
// its sizes in bytes (apparent and on disk). The name is a view into the
// listing's own storage.
#pragma once

#include <cstdint>
#include <string_view>

#include "folders/SizeMeasure.h"

struct DirEntry {
    // Raw bytes as the system delivers them. In a DirEntryArray the byte
    // after the view is a NUL, so name.data() is a C string.
    std::string_view name;
    uint64_t size = 0;  // a file's apparent size in bytes; 0 for a subfolder
    uint64_t diskBytes =
        0;  // a file's disk usage (allocated bytes, a sparse file's holes not counted); 0 for a subfolder

    uint64_t bytesBy(SizeMeasure measure) const { return measure == SizeMeasure::DiskUsage ? diskBytes : size; }
};
