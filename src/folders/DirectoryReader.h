// DirectoryReader: lists one folder into its files and its subfolders.
// A folder path ends with "/"; the listing opens the folder named by the path
// up to its last "/" and keeps the entries whose names begin with what
// follows it. Symbolic links are never followed.
#pragma once

#include "folders/DirEntryArray.h"

class DirectoryReader {
public:
    // False when the folder cannot be opened; the outputs are then untouched.
    bool listFolder(const char* folderPath, DirEntryArray& files, DirEntryArray& folders);
};
