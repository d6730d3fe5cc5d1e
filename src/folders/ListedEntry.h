// ListedEntry: one entry as the per-folder read reports it, before it is
// stored anywhere: the viewer's listing keeps name and both sizes, the
// background scan keeps the sizes and the hard-link facts.
#pragma once

#include <cstddef>
#include <cstdint>

struct ListedEntry {
    const char* name = nullptr;  // raw bytes, NUL-terminated, valid during the call only
    size_t nameLength = 0;       // bytes, without the NUL
    bool folder = false;         // a real subfolder (links are files)
    uint64_t size = 0;           // apparent bytes; 0 for a subfolder or unreadable metadata
    uint64_t diskBytes = 0;      // bytes allocated on disk (st_blocks * 512); 0 where size is 0 by rule
    uint64_t inode = 0;          // 0 when no metadata was read
    uint64_t links = 0;          // hard links; 0 when no metadata was read
};
