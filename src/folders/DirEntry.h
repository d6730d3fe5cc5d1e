// DirEntry: one listed folder entry, its name and its size in bytes.
#pragma once

#include <cstdint>
#include <string>

struct DirEntry {
    std::string name;   // raw bytes as the system delivers them
    uint32_t size = 0;  // low 32 bits of a file's size; 0 for a subfolder
};
