// TempTree: a temporary folder tree for tests, removed (links not followed)
// when the fixture goes away. Paths handed out end with "/" for folders.
#pragma once

#include <functional>
#include <string>

class TempTree {
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& root() const { return root_; }  // ends with "/"
    std::string path(const std::string& relative) const { return root_ + relative; }

    std::string mkdir(const std::string& relative);  // returns the folder path with "/"
    void file(const std::string& relative, size_t bytes = 0);
    void files(const std::string& folder, int count);    // "f0", "f1", ... inside folder
    void folders(const std::string& folder, int count);  // "d0", "d1", ...
    void symlink(const std::string& target, const std::string& relative);
    // `levels` nested folders called `name` below the folder `relative`,
    // each holding one empty file named fileName(level), made one step at a
    // time from folder descriptors, since no single path may name the deep
    // end. Returns the deepest folder's path, ending with "/".
    std::string deepChain(const std::string& relative, const std::string& name, int levels,
                          const std::function<std::string(int)>& fileName);

private:
    std::string root_;
};
