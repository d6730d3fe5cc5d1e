// SearchListLine: the words of one line of the search's list in the overlay:
// the match's name, its size and the folder holding it.
#pragma once

#include <string>

struct SearchListLine {
    std::string name;
    std::string size;
    std::string folder;
};
