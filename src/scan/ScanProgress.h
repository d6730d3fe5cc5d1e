// ScanProgress: how far the background scan has come, read at any time.
#pragma once

#include <cstdint>

struct ScanProgress {
    uint64_t folders = 0;    // folders read (listed, unreadable or vanished)
    uint64_t entries = 0;    // entries found in them
    uint64_t elapsedMs = 0;  // since the scan started; frozen when it ended
    // When a worker last got on (read a folder, or the next thousand or so
    // entries of a big one), in the same time as elapsedMs; 0 before then.
    // A scan that has not got on for a while is waiting, for the processor
    // or the disk.
    uint64_t lastProgressMs = 0;
    bool started = false;
    bool finished = false;  // the whole tree is in the index with its totals
    // Memory ran short (the index's bound or the system's): the scan
    // stopped taking folders, and the totals are of what was read.
    bool memoryShort = false;
};
