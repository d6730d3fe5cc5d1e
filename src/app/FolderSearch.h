// FolderSearch: the search behind the prompt, as the frame thread sees it:
// the text, the list of its matches in match order (scan/MatchOrder.h),
// the match chosen with Up and Down, and the one Enter goes to. The tree's
// index serves it through a worker (scan/IndexSearch), so the frame thread
// only takes finished lists; before the index is connected (or without
// one) the rooms built so far serve it, matched and ordered here, as they
// are few. Every match is counted and can be reached, however many.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/SearchRow.h"
#include "scan/IndexSearch.h"
#include "scan/NamePattern.h"

class TreeIndex;

class FolderSearch {
public:
    // Fills rows with the matches of the pattern among the rooms built so
    // far, in any order, repeats allowed.
    using RoomsSource = std::function<void(const NamePattern& pattern, std::vector<SearchRow>& rows)>;
    // A number that changes whenever the rooms may have learnt names.
    using Generation = std::function<uint64_t()>;

    FolderSearch(RoomsSource rooms, Generation generation);
    // Back to the built rooms (the index's worker stops).
    void useRooms(RoomsSource rooms, Generation generation);
    // The whole tree's index from now on; it must outlive the search or be
    // replaced first.
    void useIndex(const TreeIndex& index);

    // A new text; the choice goes back to the first match.
    void setQuery(const std::string& text);
    const std::string& query() const { return query_; }
    // Once a frame: takes the worker's newest list (and lets it look at
    // what the scan added), or asks the rooms again when they learnt names.
    void update();
    // Blocks until the list answers the current text with every name known
    // now (tests, and the frames of a screenshot).
    void waitUntilReady();

    // Whether the list answers the current text (false while the worker is
    // still on it).
    bool ready() const;
    bool failed() const { return failed_; }  // memory ran out: the list is cut
    size_t count() const;
    // The chosen match, 0 the first; 0 also for an empty list.
    size_t chosen() const { return chosen_; }
    // Moves the choice by step, staying within the list.
    void choose(int step);
    bool row(size_t index, SearchRow& out) const;

    // Enter: the match to go to, the chosen one; when that was the last
    // one gone to and the choice has not moved since, the one after it
    // (after the last, the first again), which becomes the chosen one.
    // False while the list is not ready or empty.
    bool nextGoal(SearchRow& out);

private:
    void collectRooms();
    // After a new list: the choice follows the match it was on.
    void findChosen();
    // Remembers the match at chosen_, to follow it into a new list.
    void keepChosen();

    RoomsSource rooms_;
    Generation generation_;
    std::unique_ptr<IndexSearch> worker_;  // with the index
    const TreeIndex* index_ = nullptr;
    std::shared_ptr<const IndexSearch::Results> list_;  // the index's newest list
    uint64_t wanted_ = 0;                               // the worker's number for the current text
    std::vector<SearchRow> rows_;                       // the rooms' matches, in order
    bool roomsCollected_ = false;
    uint64_t roomsGeneration_ = 0;
    std::string query_;
    size_t chosen_ = 0;
    bool choiceMoved_ = false;   // the choice follows a match, not a place
    uint32_t chosenEntry_ = 0;   // that match: its entry with the index,
    std::string chosenPath_;     // its path with the rooms
    bool wentToChosen_ = false;  // the last Enter went to the chosen match
    bool failed_ = false;
};
