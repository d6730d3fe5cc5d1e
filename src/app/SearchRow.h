// SearchRow: one match of the search as the list shows it and Enter goes
// to it: its path below the root (a folder's ending with "/"), whether it
// is a folder, and its bytes (a file's size; a folder's total once known).
#pragma once

#include <cstdint>
#include <string>

struct SearchRow {
    std::string path;
    bool isFolder = false;
    bool sizeKnown = false;
    uint64_t bytes = 0;
};
