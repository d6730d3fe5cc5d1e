// DirectoryReader: lists one folder into its files and its subfolders.
// A folder path ends with "/"; the listing opens the folder named by the path
// up to its last "/" and keeps the entries whose names begin with what
// follows it. Symbolic links are never followed.
//
// The reader knows the world's root folder. The root itself is opened as
// given (a root named through a link is what the user asked for); every
// folder below it is reached from the root's descriptor, one name at a
// time, refusing any link on the way. A folder swapped for a link between
// its parent's listing and its own therefore lists nothing instead of what
// the link points at, and paths longer than the system's limit still list,
// up to 2048 levels below the root and 32 KiB (deeper ones list nothing, so
// a hostile chain of folders cannot exhaust the stack or the memory).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "folders/DirEntryArray.h"
#include "folders/FolderRead.h"

class DirectoryReader {
public:
    // The root is the folder of the first path listed.
    DirectoryReader();
    // rootPath in the form listFolder takes (folder up to its last "/").
    explicit DirectoryReader(const std::string& rootPath);
    ~DirectoryReader();
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    // False when the folder cannot be opened, or the stop check gave up its
    // read part-way; the outputs are then untouched. A path outside the
    // root is opened as given, like the root.
    bool listFolder(const char* folderPath, DirEntryArray& files, DirEntryArray& folders);

    // Asked every so many entries while a folder is read (a quit of the
    // program); true gives the listing up. Empty (the default): never.
    void setStopCheck(ReadStopCheck check) { stopCheck_ = std::move(check); }

    // Lists only folders on the root's file system: one on another (a
    // mount point below the root) fails to open with EXDEV, as if empty.
    void setOneFileSystem(bool on) { oneFileSystem_ = on; }

    // Walks name by name with openat even where the kernel resolves a whole
    // path beneath a folder (openat2); both must refuse the same links.
    void setPortableWalk(bool on) { portableWalk_ = on; }

    // Fills both lists for a whole folder below the root ("a/b/", relative
    // to it) and returns true, or returns false and leaves them untouched.
    using ListingSource =
        std::function<bool(const std::string& relative, DirEntryArray& files, DirEntryArray& folders)>;
    // listFolder asks the source first for whole folders below the root;
    // an empty source (the default) reads every folder.
    void setListingSource(ListingSource source) { listingSource_ = std::move(source); }
    // With sourceOnly the source is all there is (a saved scan's world, whose
    // folders need not exist here): listFolder and openFolderBelowRoot never
    // touch the disk, and what the source does not hold lists nothing.
    void setSourceOnly(bool sourceOnly) { sourceOnly_ = sourceOnly; }
    bool sourceOnly() const { return sourceOnly_; }

    // The folder `relative` below the root ("" is the root, "a/b/" below it)
    // under the same rules as listFolder: opened for reading, or with
    // pathOnly as an O_PATH descriptor that allows metadata only (as a
    // folder without read permission still does). -1 with errno set
    // otherwise; the caller closes it.
    int openFolderBelowRoot(const std::string& relative, bool pathOnly);

    // Folders listed and entries they held, through the source or read.
    size_t foldersListed() const { return foldersListed_; }
    size_t entriesListed() const { return entriesListed_; }

private:
    // A descriptor open for reading on the folder part of a path, or -1.
    int openFolder(const std::string& folder);
    int openBelowRoot(const std::string& relative, int lastFlags);
    int walkWithOpenat(int from, const std::string& relative, int lastFlags);
    int walkWithOpenat2(int from, const std::string& relative, int lastFlags);
    bool isBelowRoot(const std::string& folder) const;
    // Within the depth and length bound of paths below the root.
    bool folderWithinBounds(const std::string& relative) const;

    std::string root_;        // folder part of the root path; "" is the working folder
    bool rootKnown_ = false;  // false until a root was given or first listed
    int rootFd_ = -1;         // O_PATH descriptor of the root, opened on first use
    bool portableWalk_ = false;
    bool oneFileSystem_ = false;
    unsigned long long rootDevice_ = 0;  // the root's st_dev, read with rootFd_
    bool openat2Missing_ = false;        // the kernel (or a sandbox) refused openat2
    ListingSource listingSource_;        // empty: every folder is read
    bool sourceOnly_ = false;            // no folder is ever opened
    ReadStopCheck stopCheck_;            // empty: a read is never given up
    size_t foldersListed_ = 0;
    size_t entriesListed_ = 0;
    DirEntryArray scratchFiles_;  // a listing in progress; kept to reuse its block
    DirEntryArray scratchFolders_;
};
