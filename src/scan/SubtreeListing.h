// SubtreeListing: the folders below subfolders a refresh found new, read
// breadth first as the scan reads a tree, so the index can take them in
// with their totals (TreeIndex::refreshFolder). The first folders are the
// new subfolders themselves, in the order the refreshed listing gives
// them; after them come the subfolders of each listed folder, in order,
// as a queue would hand them out.
#pragma once

#include <vector>

#include "scan/FolderListing.h"

struct SubtreeListing {
    struct Folder {
        bool listed = false;  // false: could not be read; the listing then holds only its own sizes
        FolderListing listing;
    };
    std::vector<Folder> folders;
};
