// FolderSearch: substring matching over a name source, in a stable order.
#include "app/FolderSearch.h"

#include <algorithm>

namespace {

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

bool FolderSearch::holds(const std::string& name, const std::string& query) {
    if (query.empty() || query.size() > name.size()) return false;
    const auto same = [](char a, char b) { return foldAscii(a) == foldAscii(b); };
    return std::search(name.begin(), name.end(), query.begin(), query.end(), same) != name.end();
}

void FolderSearch::setSource(MatchSource source, Generation generation) {
    source_ = std::move(source);
    generation_ = std::move(generation);
    collected_ = false;
}

void FolderSearch::setQuery(const std::string& query) {
    query_ = query;
    matches_.clear();
    collected_ = false;
    lastKey_.clear();
    position_ = 0;
}

// The place in the matches is kept by the last match's path, so matches
// the source learnt meanwhile fall into their places around it.
void FolderSearch::collect() {
    const uint64_t generation = generation_ ? generation_() : 0;
    if (collected_ && generation_ && generation == collectedAt_) return;
    matches_.clear();
    collected_ = true;
    collectedAt_ = generation;
    if (query_.empty() || !source_) return;
    source_(query_, matches_);
    std::sort(matches_.begin(), matches_.end());
    // The same path can come twice (a folder seen from two rooms).
    matches_.erase(std::unique(matches_.begin(), matches_.end()), matches_.end());
}

bool FolderSearch::next(std::string& folder) {
    collect();
    if (matches_.empty()) {
        position_ = 0;
        return false;
    }
    auto it = matches_.begin();
    if (!lastKey_.empty()) {
        it = std::upper_bound(matches_.begin(), matches_.end(), lastKey_);
        if (it == matches_.end()) it = matches_.begin();
    }
    lastKey_ = *it;
    position_ = size_t(it - matches_.begin()) + 1;
    if (!it->empty() && it->back() == '/') {
        folder = *it;
    } else {
        const size_t slash = it->rfind('/');
        folder = slash == std::string::npos ? std::string() : it->substr(0, slash + 1);
    }
    return true;
}
