// FolderSearch: the search behind the prompt. It asks a name source for
// every folder and file name it knows, keeps those that hold the query
// (case-insensitive for ASCII letters, any other byte as it is) and hands
// out the folder to go to for each match in turn. The source is a function,
// so the rooms built so far or a full index of the tree can serve it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class FolderSearch {
public:
    // Called once per known name: the folder that holds it (ending with
    // "/"), the name, and whether it names a folder.
    using NameVisitor = std::function<void(const std::string& folder, const std::string& name, bool isFolder)>;
    using NameSource = std::function<void(const NameVisitor& visit)>;

    explicit FolderSearch(NameSource source) : source_(std::move(source)) {}

    // A new query; the next match starts again from the first. An empty
    // query matches nothing.
    void setQuery(const std::string& query);
    // Asks the source again (it may know more names by now) and returns the
    // folder to go to for the match after the last one handed out: a
    // folder match's own folder, a file match's holding folder; after the
    // last match, the first again. False when nothing matches.
    bool next(std::string& folder);

    size_t matchCount() const { return matches_.size(); }  // as of the last next()
    size_t position() const { return position_; }  // 1-based place of the last match handed out; 0 none

    // Whether name holds query, ASCII letters compared without case.
    static bool holds(const std::string& name, const std::string& query);

private:
    struct Match {
        std::string key;     // folder + name: the order matches go in
        std::string target;  // folder to go to
    };
    void collect();

    NameSource source_;
    std::string query_;
    std::vector<Match> matches_;  // sorted by key
    std::string lastKey_;         // key of the last match handed out; empty: none yet
    size_t position_ = 0;
};
