// IndexSearch: the worker's rounds, matching in chunks under the index's
// lock and ordering outside it.
#include "scan/IndexSearch.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <unordered_map>

#include "scan/IndexMatch.h"
#include "scan/MatchOrder.h"
#include "scan/NamePattern.h"
#include "scan/TreeIndex.h"

namespace {

// Entries matched per hold of the index's lock: short enough that the scan
// and the frame thread hardly wait for it, long enough that the lock is
// not taken a million times on a big tree.
const uint32_t kEntriesPerChunk = 32768;
// Comparisons between two looks at whether the round is still wanted.
const unsigned kComparisonsPerCheck = 4096;
// The worker's niceness: the frames win over it, it wins over the scan's
// workers (19), so a list comes quickly while the scan goes on.
const int kSearchNice = 10;

}  // namespace

IndexSearch::IndexSearch(const TreeIndex& index) : index_(index) {
    worker_ = std::thread([this] { run(); });
}

IndexSearch::~IndexSearch() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

uint64_t IndexSearch::setQuery(const std::string& text) {
    uint64_t number;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        text_ = text;
        number = wanted_.load() + 1;
        wanted_ = number;
    }
    wake_.notify_all();
    return number;
}

bool IndexSearch::behindLocked(uint64_t entryEnd, uint64_t generation) const {
    return seenUpTo_ < entryEnd || seenGeneration_ != generation;
}

void IndexSearch::update() {
    const uint64_t entries = index_.entryEnd();
    const uint64_t generation = index_.generation();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (working_ || more_ || text_.empty() || seenFor_ != wanted_.load() || !behindLocked(entries, generation))
            return;
        more_ = true;
    }
    wake_.notify_all();
}

std::shared_ptr<const IndexSearch::Results> IndexSearch::results() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return results_;
}

void IndexSearch::waitUntilCaughtUp() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        idle_.wait(lock, [&] { return !working_ && !more_ && seenFor_ == wanted_.load(); });
        if (text_.empty() || !behindLocked(index_.entryEnd(), index_.generation())) return;
        // The index grew since the last round: one more.
        more_ = true;
        wake_.notify_all();
    }
}

void IndexSearch::run() {
    ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), kSearchNice);
    std::unique_lock<std::mutex> lock(mutex_);
    uint64_t done = 0;  // the query of the last round
    for (;;) {
        wake_.wait(lock, [&] { return stop_.load() || wanted_.load() != done || more_; });
        if (stop_) return;
        const uint64_t number = wanted_.load();
        const std::string text = text_;
        working_ = true;
        more_ = false;
        lock.unlock();
        try {
            round(number, text);
        } catch (const Cancelled&) {}
        lock.lock();
        done = number;
        working_ = false;
        idle_.notify_all();
    }
}

// The round keeps what it collected for the same text between calls: the
// matches and their names, and where in the index it stopped.
void IndexSearch::round(uint64_t number, const std::string& text) {
    std::vector<IndexMatch>& matches = matches_;
    std::string& names = names_;
    uint64_t& collectedFor = collectedFor_;
    uint64_t from = 1;
    // Taken before the first entry is looked at: a refresh during the
    // round then shows as a change at the next update.
    const uint64_t generation = index_.generation();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (seenFor_ == number && seenGeneration_ == generation) from = seenUpTo_;
    }
    if (collectedFor != number || from == 1) {
        matches.clear();
        names.clear();
        matches.shrink_to_fit();
        names.shrink_to_fit();
        collectedFor = number;
        from = 1;
    }
    auto result = std::make_shared<Results>();
    result->query = number;
    const NamePattern pattern(text);
    try {
        const uint64_t end = index_.entryEnd();
        while (!pattern.empty() && from < end) {
            if (cancelled(number)) throw Cancelled();
            from = index_.matchEntries(pattern, uint32_t(from), kEntriesPerChunk, matches, names);
        }
        // Ties of rank, depth, length and name are told apart by their
        // folders' paths, each asked of the index once.
        std::unordered_map<uint32_t, std::string> folderPaths;
        auto folderPath = [&](uint32_t folder) -> const std::string& {
            auto found = folderPaths.find(folder);
            if (found == folderPaths.end()) found = folderPaths.emplace(folder, index_.pathOf(folder)).first;
            return found->second;
        };
        unsigned comparisons = 0;
        std::sort(matches.begin(), matches.end(), [&](const IndexMatch& a, const IndexMatch& b) {
            if (++comparisons % kComparisonsPerCheck == 0 && cancelled(number)) throw Cancelled();
            const MatchKey ka{a.rank, a.depth, a.pathLength,
                              std::string_view(names).substr(a.nameOffset, a.nameLength)};
            const MatchKey kb{b.rank, b.depth, b.pathLength,
                              std::string_view(names).substr(b.nameOffset, b.nameLength)};
            const int order = compareMatchKeys(ka, kb);
            if (order != 0) return order < 0;
            if (a.folder == b.folder) return a.entry < b.entry;
            return folderPath(a.folder) < folderPath(b.folder);
        });
        result->entries.reserve(matches.size());
        for (const IndexMatch& m : matches) result->entries.push_back(m.entry);
    } catch (const std::bad_alloc&) {
        matches.clear();
        names.clear();
        matches.shrink_to_fit();
        names.shrink_to_fit();
        collectedFor = 0;
        result->entries.clear();
        result->entries.shrink_to_fit();
        result->failed = true;
        from = index_.entryEnd();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    seenUpTo_ = from;
    seenFor_ = number;
    seenGeneration_ = generation;
    results_ = std::move(result);
}
