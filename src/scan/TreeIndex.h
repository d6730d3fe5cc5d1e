// TreeIndex: a compact in-memory index of the folder tree below the root,
// filled by the background scan one folder at a time (or at once from a
// saved scan, by TreeIndexBuilder) and read by the frame thread (rooms,
// the info line, search, the summary). Every entry is one
// small record whose name lives in one shared arena; the entries of a
// folder sit next to each other (its files, then its subfolders, each in
// the system's order), and its subfolders have consecutive folder ids, so a
// folder needs no list of its own. Every entry has both sizes: apparent
// bytes and disk usage (kept in whole 512-byte blocks beside the records).
//
// Every public call takes the index's lock, so the scan may add folders
// while the frame thread looks things up; a folder's listing is visible
// only once it was added whole. Nothing returned points into the index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folders/DirEntryArray.h"
#include "folders/SizeMeasure.h"
#include "scan/FolderListing.h"
#include "scan/FolderTotals.h"
#include "scan/IndexEntryView.h"
#include "scan/IndexMatch.h"
#include "scan/SubtreeListing.h"

class NamePattern;

class TreeIndex {
public:
    static constexpr uint32_t kNoFolder = 0xFFFFFFFFu;
    static constexpr uint32_t kRootFolder = 0;

    enum class FolderState : uint8_t {
        Pending,     // not read yet
        Listed,      // its entries are in the index
        Unreadable,  // could not be opened or read (permissions, too deep)
        Vanished,    // gone (or no longer a folder) when the scan came to it
        Skipped,     // left out by the scan's rules (another or a kernel file system); counts nowhere
    };

    TreeIndex();  // holds the root folder, not read yet
    TreeIndex(const TreeIndex&) = delete;
    TreeIndex& operator=(const TreeIndex&) = delete;

    // --- The scan's side ---

    // Adds a pending folder's entries and marks it listed. Its subfolders
    // get the ids firstSubfolder, firstSubfolder + 1, ... in listing order.
    // False when the folder is not pending or the index is full (4 G
    // entries or names), and then nothing changes.
    bool addListing(uint32_t folder, const FolderListing& listing, uint32_t& firstSubfolder);
    // A pending folder that was not listed; its own sizes count for an
    // unreadable one (its entry is there, as a disk-usage tool counts it).
    void markNotListed(uint32_t folder, FolderState state, uint64_t ownSize, uint64_t ownDiskBytes);
    // Bounds the bytes the index may hold (memoryBytes(), counted while a
    // list grows, when its old and new blocks are both held): a listing
    // that would pass it is refused, as is one for which memory ran out,
    // and memoryShort() says so from then on. No bound at first.
    void setMemoryLimit(size_t bytes);
    bool memoryShort() const;
    // Works out every folder's totals and gives back growth slack; after
    // this, totals() answers. Call once, when nothing more will be added.
    // A file with several hard links in the tree counts its bytes once, in
    // the first of its paths in byte order, whatever order they were read in.
    void finish();

    // --- Changes seen after the scan (a refresh, the folder watch) ---

    // After finish(): a listed folder's entries as they are now on disk.
    // Its files become the listing's (a name kept keeps its hard-link
    // mark); a subfolder missing from the listing vanishes with all below
    // it; a subfolder new in the listing comes in with what `added` read
    // below it (breadth first; a folder it does not reach counts as
    // unreadable, its own size only), and the hard links met there count
    // in full. The folder's totals and those of every folder above it
    // (both sizes) change by the difference, at once. The entries are
    // written over the folder's old ones when they fit there, else
    // appended as a new block (the old one stays, dead, until refreshes
    // have appended as many records as the index held; then every dead
    // block goes, and entry ids change with generation()); with a new
    // subfolder the folder's subfolders also take new ids at the end (the
    // old ids then name vanished folders). False, and nothing changes,
    // before finish(), for a folder not listed, when the index is full, or
    // when the block to append would take it past its memory bound
    // (setMemoryLimit; memoryShort() does not change: the scan is whole).
    bool refreshFolder(uint32_t folder, const FolderListing& listing, const SubtreeListing* added = nullptr);

    // --- Lookups, any thread ---

    bool finished() const;
    size_t folderCount() const;  // the root included
    size_t entryCount() const;   // entries below the root (the root not counted)
    // The id after the last entry record, those a refresh left dead
    // included: what a walk over every entry by id (matchEntries) runs to.
    uint32_t entryEnd() const;
    // Changes whenever a refresh changes entries already there (names
    // written over, entries gone, a folder's block moved); the scan's
    // additions leave it alone, as they only append. A search that went
    // through the index must look again from the start when it changes.
    uint64_t generation() const;
    FolderState state(uint32_t folder) const;  // Pending for an unknown id

    // The folder at `relative` ("" or "./" the root, "a/b" or "a/b/"), or
    // kNoFolder when some step is not a listed subfolder. ".." never matches.
    uint32_t folderAt(const std::string& relative) const;
    // The folder's path relative to the root, ending with "/" ("" the root).
    std::string pathOf(uint32_t folder) const;
    // The lists a listing of the folder gives (DirectoryReader's shape: a
    // file's whole sizes, 0 for folders), or false, outputs untouched, when
    // the folder is not listed.
    bool listing(uint32_t folder, DirEntryArray& files, DirEntryArray& folders) const;
    // The folder's entries with whole sizes (files first, then subfolders)
    // and the hard-link facts of its files; empty when it is not listed.
    // Here and in listing(), a subfolder a refresh found gone is left out.
    std::vector<IndexEntryView> children(uint32_t folder) const;
    // The folder's own apparent bytes (its entry's size) and disk usage; 0
    // for an unknown id.
    uint64_t ownSize(uint32_t folder) const;
    uint64_t ownDiskBytes(uint32_t folder) const;
    // False until finish(), or for an unknown folder.
    bool totals(uint32_t folder, FolderTotals& out) const;
    // The ids of up to `count` folders below the root with the largest total
    // bytes by `measure`, largest first (ties by path); with maxDepth > 0
    // only folders at most that many levels down (1: the root's own
    // subfolders). Empty until finish().
    std::vector<uint32_t> largestFolders(size_t count, SizeMeasure measure = SizeMeasure::Apparent,
                                         size_t maxDepth = 0) const;
    // Up to `count` files (entries that are no folders, a hard link's
    // repeats left out) with the largest sizes by `measure`, largest first
    // (ties by path): their paths relative to the root, and their bytes.
    // Empty until finish().
    std::vector<std::pair<std::string, uint64_t>> largestFiles(size_t count,
                                                               SizeMeasure measure = SizeMeasure::Apparent) const;

    // The entries from `from` (1 is the first below the root) on, at most
    // `count` of them, whose name the pattern matches: appended to `out`,
    // their names to `names`. Returns the entry after the last one looked
    // at; entryEnd() once every entry has been. The scan only appends, so
    // a caller that goes on from there later sees just the new, as long as
    // generation() stays the same.
    uint32_t matchEntries(const NamePattern& pattern, uint32_t from, uint32_t count, std::vector<IndexMatch>& out,
                          std::string& names) const;
    // An entry's path relative to the root (a folder's ending with "/"),
    // whether it is a folder, and its bytes: a file's size, a folder's
    // total once finish() has run (sizeKnown false before). False for an
    // unknown entry.
    bool entryFacts(uint32_t entry, std::string& path, bool& isFolder, uint64_t& bytes, bool& sizeKnown) const;

    // Bytes the index holds (records, names, capacity included).
    size_t memoryBytes() const;

private:
    // Fills a fresh index in bulk from a tree handed over depth first.
    friend class TreeIndexBuilder;

    // A name's length is where the next entry's name starts: the names of
    // a folder's entries are stored in the entries' order.
    struct Entry {                // 16 bytes
        uint64_t size;            // apparent bytes; a folder's own size (0 until read)
        uint32_t nameOffset;      // into names_
        uint32_t parentAndFlags;  // folder id of the folder holding it (kNoParent for the root), and flag bits
    };
    struct Folder {               // 56 bytes
        uint64_t totalBytes;      // valid after finish()
        uint64_t totalDiskBytes;  // valid after finish()
        uint32_t entry;           // its own entry
        uint32_t firstChild;      // entry index of its first file (or subfolder)
        uint32_t fileCount;
        uint32_t folderCount;
        uint32_t firstSubfolder;   // folder id of its first subfolder
        uint32_t totalFiles;       // valid after finish()
        uint32_t totalFolders;     // valid after finish()
        uint32_t totalUnreadable;  // valid after finish()
        FolderState state;
    };
    static constexpr uint32_t kFolderFlag = 0x80000000u;
    static constexpr uint32_t kRepeatLinkFlag = 0x40000000u;
    static constexpr uint32_t kParentMask = 0x3FFFFFFFu;  // folder ids stay below it
    static constexpr uint32_t kNoParent = kParentMask;
    // The parent of an entry that is no longer there (written over by a
    // refresh, or below a vanished folder): no folder id reaches it.
    static constexpr uint32_t kDeadParent = kParentMask - 1;

    // Disk usage is kept per entry in 512-byte blocks (what st_blocks
    // counts), four bytes apiece; this many blocks or more (2 TiB) says the
    // entry's bytes are in largeDisk_ instead.
    static constexpr uint32_t kLargeDiskBlocks = 0xFFFFFFFFu;
    // The unit of that disk usage: st_blocks' own, so a scanned size is
    // always a whole number of them.
    static constexpr uint64_t kDiskBlockBytes = 512;

    static uint32_t parentOf(const Entry& e) { return e.parentAndFlags & kParentMask; }
    uint64_t diskBytesOf(uint32_t entry) const;
    // Sets the entry's disk usage (rounded up to whole blocks); may throw
    // std::bad_alloc only for a value of 2 TiB or more.
    void setDiskBytes(uint32_t entry, uint64_t bytes);
    size_t nameLength(uint32_t entry) const;
    std::string_view nameOf(uint32_t entry) const;

    bool addListingLocked(uint32_t folder, const FolderListing& listing, uint32_t& firstSubfolder);
    void markNotListedLocked(uint32_t folder, FolderState state, uint64_t ownSize, uint64_t ownDiskBytes);
    // Drops the records no listed folder's block holds (the blocks a
    // refresh moved away from, the blocks below folders gone) and the
    // names with them; entry ids change, folder ids do not.
    void compactLocked();
    // Reads `added` into the pending folders from firstNew on (breadth
    // first) and works out the totals of every folder from there to the
    // end; returns their sum over the folders whose parent is `parent`.
    FolderTotals takeInSubtrees(uint32_t parent, uint32_t firstNew, const SubtreeListing* added);
    uint32_t childFolderNamed(uint32_t folder, const char* name, size_t length) const;
    std::string pathOfLocked(uint32_t folder) const;
    std::string entryPathLocked(uint32_t entry) const;
    // Marks the folder vanished and every entry below it dead.
    void vanishSubtree(uint32_t folder);
    // Adds the differences to the folder's totals and every folder's above.
    void addToTotalsUp(uint32_t folder, int64_t bytes, int64_t diskBytes, int64_t files, int64_t folders,
                       int64_t unreadable);

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;                            // entry 0 is the root
    std::vector<uint32_t> diskBlocks_;                      // per entry, as entries_: disk usage in 512-byte blocks
    std::vector<std::pair<uint32_t, uint64_t>> largeDisk_;  // (entry, disk bytes) past kLargeDiskBlocks, by entry
    std::vector<Folder> folders_;                           // folder 0 is the root; children after parents
    std::vector<uint32_t> sortedSubfolders_;  // per folder, its subfolder ids sorted by name, at firstSubfolder
    std::string names_;                       // every name, back to back, no separators
    size_t deadEntries_ = 0;                  // entries with kDeadParent
    uint64_t generation_ = 0;                 // refreshes that changed entries
    // Records when the totals were made or the index last compacted: once
    // refreshes have appended as many again, the dead ones are dropped, so
    // the records stay within twice what the folders hold, at a cost per
    // appended record that does not grow with the index.
    size_t compactedSize_ = 0;
    // Files with several hard links met by the scan, until finish() marks
    // all but the first path of each as a repeat.
    struct PendingLink {
        uint64_t device;
        uint64_t inode;
        uint32_t entry;
    };
    std::vector<PendingLink> pendingLinks_;
    void markRepeatLinksLocked();
    // Files of several hard links, by entry (ascending): what a saved scan
    // needs to count them once. Few in any tree, so kept apart from Entry.
    struct LinkedFile {
        uint32_t entry;
        uint32_t links;
        uint64_t inode;
    };
    std::vector<LinkedFile> linkedFiles_;
    bool finished_ = false;
    size_t memoryLimit_ = SIZE_MAX;
    bool memoryShort_ = false;
    size_t memoryBytesLocked() const;
    // Whether growing by `growth` bytes would pass the memory bound (the
    // caller holds the lock).
    bool passesMemoryLimitLocked(size_t growth) const {
        return memoryLimit_ != SIZE_MAX && memoryBytesLocked() + growth > memoryLimit_;
    }
};
