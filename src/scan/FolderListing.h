// FolderListing: one folder's entries as a scan worker read them, ready to
// be added to the index in one step. Reused from folder to folder so its
// buffers keep their memory.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "folders/ListedEntry.h"

struct FolderListing {
    struct Item {
        uint64_t size = 0;        // apparent bytes; 0 for a subfolder
        uint32_t nameOffset = 0;  // into names
        uint16_t nameLength = 0;  // bytes
        uint64_t diskBytes =
            0;               // allocated bytes (the index keeps whole 512-byte blocks, rounded up); 0 for a subfolder
        uint32_t links = 0;  // hard links of a file with more than one, else 0
        uint64_t inode = 0;  // with links: the file's inode, so a saved scan can count it once
    };
    std::string names;          // every name, back to back
    std::vector<Item> files;    // the system's order
    std::vector<Item> folders;  // the system's order
    uint64_t ownSize = 0;       // the folder's own apparent size
    uint64_t device = 0;        // the folder's file system, for its hard links
    // (index into files, inode) of each file with more than one hard link:
    // the index counts such a file's bytes once, in the first of its paths.
    std::vector<std::pair<uint32_t, uint64_t>> linkedFiles;
    uint64_t ownDiskBytes = 0;  // the folder's own disk usage

    // Adds one entry as a folder read hands it over: a subfolder without
    // sizes, a file with both sizes and, with several hard links, its
    // inode, so the index credits its bytes once.
    void add(const ListedEntry& entry) {
        Item item;
        item.nameOffset = uint32_t(names.size());
        item.nameLength = uint16_t(entry.nameLength);
        names.append(entry.name, entry.nameLength);
        if (entry.folder) {
            folders.push_back(item);
            return;
        }
        item.size = entry.size;
        item.diskBytes = entry.diskBytes;
        if (entry.links > 1) {
            linkedFiles.emplace_back(uint32_t(files.size()), entry.inode);
            item.links = entry.links > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(entry.links);
            item.inode = entry.inode;
        }
        files.push_back(item);
    }

    void clear() {
        names.clear();
        files.clear();
        folders.clear();
        ownSize = 0;
        device = 0;
        linkedFiles.clear();
        ownDiskBytes = 0;
    }
};
