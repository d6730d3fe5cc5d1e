// FolderListing: one folder's entries as a scan worker read them, ready to
// be added to the index in one step. Reused from folder to folder so its
// buffers keep their memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FolderListing {
    struct Item {
        uint64_t size = 0;        // apparent bytes; 0 for a subfolder
        uint32_t nameOffset = 0;  // into names
        uint16_t nameLength = 0;  // bytes
        bool repeatLink = false;  // a hard link already counted elsewhere
        uint64_t diskBytes =
            0;  // allocated bytes (the index keeps whole 512-byte blocks, rounded up); 0 for a subfolder
    };
    std::string names;          // every name, back to back
    std::vector<Item> files;    // the system's order
    std::vector<Item> folders;  // the system's order
    uint64_t ownSize = 0;       // the folder's own apparent size
    uint64_t ownDiskBytes = 0;  // the folder's own disk usage

    void clear() {
        names.clear();
        files.clear();
        folders.clear();
        ownSize = 0;
        ownDiskBytes = 0;
    }
};
