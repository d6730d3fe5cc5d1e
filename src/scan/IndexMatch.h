// IndexMatch: one entry of the tree's index whose name matched a search,
// with what the match order needs (scan/MatchOrder.h). Its name is kept by
// whoever collected it, in an arena of its own, at nameOffset.
#pragma once

#include <cstdint>

struct IndexMatch {
    uint32_t entry = 0;       // the index's entry id
    uint32_t folder = 0;      // the folder holding it
    uint32_t pathLength = 0;  // bytes of its path below the root, a folder's ending "/" included
    uint32_t nameOffset = 0;  // into the collector's names
    uint16_t nameLength = 0;
    uint16_t depth = 0;  // folders between the root and it: 0 for an entry of the root
    uint8_t rank = 0;    // NamePattern::Rank
    bool isFolder = false;
};
