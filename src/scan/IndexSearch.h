// IndexSearch: a search text's matches in the tree's index, found and put
// in match order (scan/MatchOrder.h) on a worker thread of its own, so the
// frame thread only hands over the text and reads the finished list. Every
// match is kept, however many (the count is true). While the scan still
// adds folders, update() lets the worker look through what it added since
// its last round (the scan only appends) and order the whole list again;
// when a refresh changed entries already looked at (the index's
// generation), the next round starts from the first entry. A new text, or the end, cuts the worker's round short within
// a few thousand entries or comparisons.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scan/IndexMatch.h"

class TreeIndex;

class IndexSearch {
public:
    // What the worker hands out: the matches of one text, best first.
    struct Results {
        uint64_t query = 0;             // the setQuery call it answers (0: none yet)
        std::vector<uint32_t> entries;  // the index's entry ids, best first
        bool failed = false;            // memory ran out: the list is cut
    };

    // The index must outlive the search. The worker starts at once.
    explicit IndexSearch(const TreeIndex& index);
    ~IndexSearch();  // stops the worker and joins it
    IndexSearch(const IndexSearch&) = delete;
    IndexSearch& operator=(const IndexSearch&) = delete;

    // A new text; the worker starts on it (an empty one matches nothing).
    // Returns the number that its results will carry.
    uint64_t setQuery(const std::string& text);
    // Once a frame: when the index holds entries the last round did not
    // look at, or a refresh changed it since, the worker (if idle) starts
    // another round.
    void update();
    // The newest finished list (null before the first).
    std::shared_ptr<const Results> results() const;
    // Blocks until the worker is idle with every entry of the index looked
    // at for the current text (for tests and the headless frames).
    void waitUntilCaughtUp();

private:
    struct Cancelled {};
    void run();
    void round(uint64_t number, const std::string& text);
    // Under mutex_: whether the index has entries past the last round's
    // or changed since it began.
    bool behindLocked(uint64_t entryEnd, uint64_t generation) const;
    bool cancelled(uint64_t number) const { return stop_.load() || wanted_.load() != number; }

    const TreeIndex& index_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::string text_;                 // under mutex_
    std::atomic<uint64_t> wanted_{0};  // the newest setQuery's number
    std::atomic<bool> stop_{false};
    bool more_ = false;                       // under mutex_: update() asked for another round
    bool working_ = false;                    // under mutex_
    uint64_t seenUpTo_ = 1;                   // under mutex_: the next entry the worker will look at
    uint64_t seenFor_ = 0;                    // under mutex_: the query seenUpTo_ belongs to
    uint64_t seenGeneration_ = 0;             // under mutex_: the index's generation() the round began with
    std::shared_ptr<const Results> results_;  // under mutex_
    // The worker's own: what it collected for query collectedFor_.
    std::vector<IndexMatch> matches_;
    std::string names_;
    uint64_t collectedFor_ = 0;
    std::thread worker_;
};
