// SavedScanWriter: writes a finished TreeIndex as a saved scan in the JSON
// export format (major version 1, minor 2) that disk-usage tools read:
// each folder an array of its info object and its entries, apparent and disk sizes,
// inode and link count of files with several links (so a reader counts
// them once) and read errors marked. Names are written byte for byte, with
// only what JSON must escape escaped.
#pragma once

#include <cstdint>
#include <string>

class SavedScanOutput;
class TreeIndex;

// rootName is the scanned folder's path as the root entry's name ("/data").
// Walks the index in file order on an explicit stack. False when the index
// is not finished; a write failure shows in out.finish().
bool writeSavedScan(const TreeIndex& index, const std::string& rootName, int64_t timestamp, SavedScanOutput& out);

// name as a JSON string, quotes included: '"', '\' and control bytes
// escaped, every other byte (invalid UTF-8 included) as it is.
void appendJsonString(std::string& out, const std::string& name);
