// FolderSearch: the list of matches, the choice in it and Enter's goal.
#include "app/FolderSearch.h"

#include <algorithm>

#include "scan/MatchOrder.h"
#include "scan/TreeIndex.h"

// Keeps one query and its ordered matches, served from one of two places: finished lists from the
// index's worker while worker_ is set, otherwise rows_, built here from the rooms callback.
// setQuery clears the state, update brings in a list and places the choice in it, and count, row
// and nextGoal read whichever place is active. The choice is a position in the list, with its
// match's entry or path remembered beside it, so that a new list can be searched for the same
// match.
FolderSearch::FolderSearch(RoomsSource rooms, Generation generation)
    : rooms_(std::move(rooms)), generation_(std::move(generation)) {}

void FolderSearch::useRooms(RoomsSource rooms, Generation generation) {
    // A null worker_ is what sends the other methods down the rooms' branch; index_ and list_ have
    // no use after that. The setQuery at the end restarts the same text against the new source.
    worker_.reset();
    index_ = nullptr;
    list_.reset();
    rooms_ = std::move(rooms);
    generation_ = std::move(generation);
    setQuery(query_);
}

void FolderSearch::useIndex(const TreeIndex& index) {
    worker_.reset();
    index_ = &index;
    worker_ = std::make_unique<IndexSearch>(index);
    rows_.clear();
    setQuery(query_);
}

void FolderSearch::setQuery(const std::string& text) {
    query_ = text;
    chosen_ = 0;
    choiceMoved_ = false;
    wentToChosen_ = false;
    failed_ = false;
    roomsCollected_ = false;
    rows_.clear();
    // A held list_ with another number now makes ready() false and count() 0, until update takes
    // the answer to this one.
    if (worker_) wanted_ = worker_->setQuery(text);
}

bool FolderSearch::ready() const {
    if (worker_) return list_ && list_->query == wanted_;
    return roomsCollected_;
}

size_t FolderSearch::count() const {
    if (worker_) return ready() ? list_->entries.size() : 0;
    return rows_.size();
}

void FolderSearch::collectRooms() {
    const uint64_t generation = generation_ ? generation_() : 0;
    // Without a generation_ callback nothing tells that the names are unchanged, so the rooms are
    // asked on each call.
    if (roomsCollected_ && generation_ && generation == roomsGeneration_) return;
    // Set before the early return below, so an empty query counts as answered: ready() is true
    // with no rows.
    roomsCollected_ = true;
    roomsGeneration_ = generation;
    rows_.clear();
    const NamePattern pattern(query_);
    if (pattern.empty() || !rooms_) return;
    std::vector<SearchRow> found;
    rooms_(pattern, found);
    struct Keyed {
        MatchKey key;
        std::string_view folder;
        size_t row;
    };
    std::vector<Keyed> keyed;
    for (size_t i = 0; i < found.size(); ++i) {
        Keyed k{MatchKey(), std::string_view(), i};
        if (matchKeyOf(pattern, found[i].path, k.key, k.folder)) keyed.push_back(k);
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int order = compareMatchKeys(a.key, b.key);
        return order != 0 ? order < 0 : a.folder < b.folder;
    });
    for (const Keyed& k : keyed) {
        // The same path can come twice (a folder seen from two rooms).
        if (!rows_.empty() && rows_.back().path == found[k.row].path) continue;
        rows_.push_back(found[k.row]);
    }
}

void FolderSearch::update() {
    if (!worker_) {
        // Read before collectRooms sets it: the first collection for a new text leaves the choice
        // at 0, where setQuery put it.
        const bool was = roomsCollected_;
        collectRooms();
        if (was) findChosen();  // the rooms learnt names: the choice follows its match
        return;
    }
    worker_->update();
    std::shared_ptr<const IndexSearch::Results> newest = worker_->results();
    // An answer to an earlier text, or the list already held, changes nothing, so findChosen runs
    // once for each list taken.
    if (!newest || newest->query != wanted_ || newest == list_) return;
    list_ = std::move(newest);
    failed_ = list_->failed;
    findChosen();
}

void FolderSearch::waitUntilReady() {
    if (worker_) worker_->waitUntilCaughtUp();
    update();
}

void FolderSearch::keepChosen() {
    if (worker_) {
        if (ready() && chosen_ < list_->entries.size()) chosenEntry_ = list_->entries[chosen_];
    } else if (chosen_ < rows_.size()) {
        chosenPath_ = rows_[chosen_].path;
    }
}

void FolderSearch::findChosen() {
    const size_t n = count();
    // Until someone moves the choice or goes to it, it is a place and not a match: it stays on the
    // first row, whatever match lands there.
    if (!choiceMoved_ && !wentToChosen_) {
        chosen_ = 0;
        return;
    }
    size_t found = n;
    if (worker_) {
        const auto it = std::find(list_->entries.begin(), list_->entries.end(), chosenEntry_);
        // A miss gives end(), so found equals n, the same sign of failure as in the rooms' branch.
        found = size_t(it - list_->entries.begin());
    } else {
        for (size_t i = 0; i < rows_.size() && found == n; ++i)
            if (rows_[i].path == chosenPath_) found = i;
    }
    if (found < n) {
        chosen_ = found;
    } else {
        // The match went from the list: the choice stays where it was.
        chosen_ = n == 0 ? 0 : std::min(chosen_, n - 1);
        // The next Enter then goes to the match that took this place instead of stepping past it.
        // With chosen_ 7 and 5 rows left, that is row 4.
        wentToChosen_ = false;
        keepChosen();
    }
}

void FolderSearch::choose(int step) {
    const size_t n = count();
    if (n == 0 || step == 0) return;
    // Signed, so that a step above the first row can be clamped: chosen_ 1 and step -3 give -2,
    // then 0.
    const long moved = long(chosen_) + step;
    chosen_ = size_t(std::max(0L, std::min(long(n) - 1, moved)));
    choiceMoved_ = true;
    wentToChosen_ = false;
    keepChosen();
}

bool FolderSearch::row(size_t index, SearchRow& out) const {
    if (index >= count()) return false;
    if (!worker_) {
        out = rows_[index];
        return true;
    }
    return index_->entryFacts(list_->entries[index], out.path, out.isFolder, out.bytes, out.sizeKnown);
}

bool FolderSearch::nextGoal(SearchRow& out) {
    const size_t n = count();
    if (!ready() || n == 0) return false;
    // With 3 matches and the last one (2) already gone to, (2 + 1) % 3 leads back to 0.
    if (wentToChosen_) chosen_ = (chosen_ + 1) % n;
    if (!row(chosen_, out)) return false;
    wentToChosen_ = true;
    choiceMoved_ = true;
    keepChosen();
    return true;
}
