// TreeIndexBuilder: fills a fresh TreeIndex from a tree handed over depth
// first (a folder opened, its entries, its subfolders each opened and
// closed in between, the folder closed), as a saved scan lists it, with
// about one copy of the index in memory at any time.
//
// Each open folder gathers its own files and subfolders; when it closes,
// they go out as one block (files, then subfolders) to chunked lists, so
// blocks come out children first. build() then walks the blocks from the
// last to the first (the root's block first, every folder's block after
// its parent's), giving folder ids in that order, so the index's rules
// hold: a folder's entries sit together, its subfolders have consecutive
// ids, and every id is above its parent's. The chunks are given back as the
// walk leaves them behind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scan/ChunkedStore.h"
#include "scan/TreeIndex.h"

class TreeIndexBuilder {
public:
    // The root first (its name is not kept: the index's root has none),
    // then folders below the open one. An unreadable folder with no
    // entries counts as unreadable (its own sizes count), one with entries
    // as listed. Throws std::bad_alloc when memory runs out; false when the
    // index's 32-bit bounds (entries, folders, bytes of names) would be
    // passed, and then nothing changes.
    bool openFolder(std::string_view name, uint64_t ownSize, uint64_t ownDiskBytes, bool unreadable);
    // A file in the open folder; `links` above 1 (or `hardLinked`) says it
    // has several hard links, told apart by (device, inode).
    bool addFile(std::string_view name, uint64_t size, uint64_t diskBytes, uint32_t links, uint64_t inode,
                 uint64_t device);
    void closeFolder();
    // Folders open now (the root included).
    size_t depth() const { return depth_; }
    uint64_t entries() const { return entryCount_; }

    // Moves what was handed over into `index`, which must be fresh (only its
    // pending root), and finishes it; every folder must be closed. False
    // when it is not so or memory ran out (the index must then not be
    // used). The builder is spent afterwards.
    bool build(TreeIndex& index);

private:
    using Entry = TreeIndex::Entry;

    // One open folder's entries, gathered until it closes; the buffers stay
    // with their depth and are reused.
    struct OpenFolder {
        std::vector<Entry> files;
        std::vector<uint64_t> fileDisk;
        std::string fileNames;
        std::vector<Entry> folders;  // a closed one's parentAndFlags holds its block
        std::vector<uint64_t> folderDisk;
        std::string folderNames;
        struct Link {
            uint32_t file;  // index into files
            uint32_t links;
            uint64_t inode;
            uint64_t device;
        };
        std::vector<Link> links;
        bool unreadable = false;
        void clear();
    };
    // One closed folder's entries in the chunked lists.
    struct Block {
        uint64_t firstEntry;  // into entries_
        uint64_t firstName;   // into names_
        uint32_t files;
        uint32_t folders;
        uint32_t owner;  // the folder's id, once build() gave it one
        TreeIndex::FolderState state;
    };
    struct BlockLink {
        uint32_t block;
        uint32_t file;
        uint32_t links;
        uint64_t inode;
        uint64_t device;
    };

    bool fits(size_t nameLength) const;

    std::vector<OpenFolder> open_;  // by depth; the first depth_ are open
    size_t depth_ = 0;
    uint64_t rootSize_ = 0, rootDisk_ = 0;
    uint64_t entryCount_ = 0, folderCount_ = 1, nameBytes_ = 0;

    ChunkedStore<Entry> entries_;                           // every closed folder's entries, block after block
    ChunkedStore<uint32_t> diskBlocks_;                     // beside entries_: disk usage in 512-byte blocks
    ChunkedStore<char> names_;                              // beside entries_: their names back to back
    std::vector<std::pair<uint64_t, uint64_t>> largeDisk_;  // (entry in entries_, bytes) past the blocks' range
    std::vector<Block> blocks_;                             // in closing order: the root's last
    std::vector<BlockLink> links_;                          // in closing order of their blocks
};
