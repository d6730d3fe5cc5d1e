// FolderSearch: the search behind the prompt. It asks a match source for
// the paths whose last name holds the query (case-insensitive for ASCII
// letters, any other byte as it is), and hands out the folder to go to for
// each match in turn, in path order. The source is a function, so the
// rooms built so far or the index of the whole tree can serve it. The
// matches of a query are found once and kept: Enter steps through them,
// and the source is asked again only when it has learnt names since.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class FolderSearch {
public:
    // Fills paths with the matches of query it knows: paths relative to
    // the root, a folder's ending with "/", in any order, repeats allowed.
    using MatchSource = std::function<void(const std::string& query, std::vector<std::string>& paths)>;

    // How much the source knows: a number that changes whenever it may
    // have learnt names (rooms built, folders added to the index). Empty:
    // the source is asked at every next().
    using Generation = std::function<uint64_t()>;

    explicit FolderSearch(MatchSource source, Generation generation = Generation())
        : source_(std::move(source)), generation_(std::move(generation)) {}
    void setSource(MatchSource source, Generation generation = Generation());

    // A new query; the next match starts again from the first. An empty
    // query matches nothing.
    void setQuery(const std::string& query);
    // The folder to go to (relative to the root, ending with "/"; "" the
    // root) for the match after the last one handed out: a folder match's
    // own folder, a file match's holding folder; after the last match, the
    // first again. The source is asked first for a new query, a new source
    // or a source that learnt names since it was last asked. False when
    // nothing matches.
    bool next(std::string& folder);

    size_t matchCount() const { return matches_.size(); }  // as of the last next(): every match, no limit
    size_t position() const { return position_; }          // 1-based place of the last match handed out; 0 none

    // Whether name holds query, ASCII letters compared without case.
    static bool holds(const std::string& name, const std::string& query);

private:
    void collect();

    MatchSource source_;
    Generation generation_;
    bool collected_ = false;    // matches_ holds the source's answer for query_
    uint64_t collectedAt_ = 0;  // the source's generation when it answered
    std::string query_;
    std::vector<std::string> matches_;  // sorted, no repeats
    std::string lastKey_;               // the last match handed out; empty: none yet
    size_t position_ = 0;
};
