// MatchOrder: ranking search matches.
#include "scan/MatchOrder.h"

#include <algorithm>

int compareMatchKeys(const MatchKey& a, const MatchKey& b) {
    if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
    if (a.depth != b.depth) return a.depth < b.depth ? -1 : 1;
    if (a.pathLength != b.pathLength) return a.pathLength < b.pathLength ? -1 : 1;
    // Names compare byte by byte with case kept, so "B" sorts before "a" although the pattern
    // folds case.
    return a.name.compare(b.name);
}

// For "a/b/c/" the name is "c", the folder "a/b/", the depth 2 and pathLength 6, closing slash
// included. key.name and folder are views into path, which must outlive them; on false neither is
// touched.
bool matchKeyOf(const NamePattern& pattern, const std::string& path, MatchKey& key, std::string_view& folder) {
    const std::string_view whole(path);
    size_t end = whole.size();
    if (end > 0 && whole[end - 1] == '/') --end;
    // For "" or "/" end is 0, and end - 1 would wrap round to a search of the whole path.
    const size_t slash = end == 0 ? std::string_view::npos : whole.rfind('/', end - 1);
    const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    NamePattern::Rank rank;
    if (!pattern.match(whole.substr(start, end - start), rank)) return false;
    key.rank = rank;
    key.depth = uint32_t(std::count(whole.begin(), whole.begin() + long(start), '/'));
    key.pathLength = uint32_t(whole.size());
    key.name = whole.substr(start, end - start);
    folder = whole.substr(0, start);
    return true;
}

std::vector<std::string> rankPaths(const NamePattern& pattern, const std::vector<std::string>& paths) {
    struct Keyed {
        MatchKey key;
        std::string_view folder;
        const std::string* path;
    };
    std::vector<Keyed> keyed;
    for (const std::string& path : paths) {
        // Sorting moves only these records; the strings stay in paths until copied out.
        Keyed k{MatchKey(), std::string_view(), &path};
        if (matchKeyOf(pattern, path, k.key, k.folder)) keyed.push_back(k);
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int order = compareMatchKeys(a.key, b.key);
        // "a/x" and "b/x" have equal keys, so "a/" against "b/" decides.
        return order != 0 ? order < 0 : a.folder < b.folder;
    });
    std::vector<std::string> ranked;
    ranked.reserve(keyed.size());
    for (const Keyed& k : keyed) ranked.push_back(*k.path);
    return ranked;
}
