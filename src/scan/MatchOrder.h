// MatchOrder: the order search matches are listed in, best first: by rank
// (the exact name, then names that begin with the text, then the rest),
// then shorter paths first (fewer folders deep, then fewer bytes), then by
// name, then by the folder holding them. It depends on nothing the reading
// order decides, so every run lists the same tree the same way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scan/NamePattern.h"

struct MatchKey {
    uint8_t rank = 0;         // NamePattern::Rank
    uint32_t depth = 0;       // folders between the root and the entry
    uint32_t pathLength = 0;  // bytes of the path below the root
    std::string_view name;
};

// Below zero: a before b; above: b before a; zero: the folders decide.
int compareMatchKeys(const MatchKey& a, const MatchKey& b);

// The paths (below the root, a folder's ending with "/") whose last name the
// pattern matches, in match order.
std::vector<std::string> rankPaths(const NamePattern& pattern, const std::vector<std::string>& paths);

// A path's key for the pattern, and the folder holding it ("" the root);
// false when its name does not match.
bool matchKeyOf(const NamePattern& pattern, const std::string& path, MatchKey& key, std::string_view& folder);
