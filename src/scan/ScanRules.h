// ScanRules: what a scan leaves out of the tree it counts, for a summary
// that scripts ask for a part of the tree (du's -x and --exclude).
#pragma once

#include <string>
#include <vector>

struct ScanRules {
    // Folders on another file system than the root's (mount points below
    // it) are skipped, with all below them.
    bool oneFileSystem = false;
    // Folders on a kernel pseudo file system (proc, sysfs, ...) are skipped,
    // unless it is the root itself.
    bool skipKernelFileSystems = false;
    // Entries whose name matches one of these shell patterns (fnmatch, no
    // flags) are left out, folders with all below them.
    std::vector<std::string> excludes;
};
