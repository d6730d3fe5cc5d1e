// ScanNotes: what a scan's rules left out, for the summary to say.
#pragma once

#include <cstdint>
#include <vector>

#include "scan/TreeScan.h"

// Folders skipped (kernel file systems) and entries excluded by pattern.
// Empty for a saved scan, whose writer already left them out.
struct ScanNotes {
    std::vector<TreeScan::SkippedFolder> skipped;
    uint64_t excluded = 0;
    const std::vector<TreeScan::SkippedFolder>& skippedFolders() const { return skipped; }
    uint64_t excludedEntries() const { return excluded; }
};
