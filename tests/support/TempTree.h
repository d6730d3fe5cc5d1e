// TempTree: a temporary folder tree for tests, removed (links not followed)
// when the fixture goes away. Paths handed out end with "/" for folders.
#pragma once

#include <string>

class TempTree {
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& root() const { return root_; }    // ends with "/"
    std::string path(const std::string& relative) const { return root_ + relative; }

    std::string mkdir(const std::string& relative);      // returns the folder path with "/"
    void file(const std::string& relative, size_t bytes = 0);
    void files(const std::string& folder, int count);    // "f0", "f1", ... inside folder
    void folders(const std::string& folder, int count);  // "d0", "d1", ...
    void symlink(const std::string& target, const std::string& relative);

private:
    std::string root_;
};
