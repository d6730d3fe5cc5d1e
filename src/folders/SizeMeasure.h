// SizeMeasure: which of an entry's two sizes a count, a layout or a text
// goes by. Apparent size is what reading the file gives (du's
// --apparent-size); disk usage is what the file system allocated for it
// (du's default): a sparse file's holes cost nothing, a small file costs a
// whole block.
#pragma once

#include <cstdint>

enum class SizeMeasure : uint8_t {
    Apparent,
    DiskUsage,
};
