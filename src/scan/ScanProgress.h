// ScanProgress: how far the background scan has come, read at any time.
#pragma once

#include <cstdint>

struct ScanProgress {
    uint64_t folders = 0;    // folders read (listed, unreadable or vanished)
    uint64_t entries = 0;    // entries found in them
    uint64_t elapsedMs = 0;  // since the scan started; frozen when it ended
    bool started = false;
    bool finished = false;  // the whole tree is in the index with its totals
    // Memory ran short (the index's bound or the system's): the scan
    // stopped taking folders, and the totals are of what was read.
    bool memoryShort = false;
};
