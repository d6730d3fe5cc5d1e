// ShortName: cutting a name's middle out until it fits, by halving the
// number of characters kept (the test is a width, so it is monotone).
#include "text/ShortName.h"

std::string shortenedName(const std::string& name, size_t kept) {
    if (name.size() <= kept) return name;
    const size_t head = (kept + 1) / 2;
    const size_t tail = kept - head;
    return name.substr(0, head) + kNameEllipsis + name.substr(name.size() - tail);
}

std::string fittedName(const std::string& name, const std::function<bool(const std::string&)>& fits) {
    if (fits(name)) return name;
    if (name.size() <= kMinKeptCharacters) return std::string();
    // Invariant: keeping `low` characters fits (once checked), keeping
    // `high` does not.
    size_t low = kMinKeptCharacters, high = name.size();
    if (!fits(shortenedName(name, low))) return std::string();
    while (high - low > 1) {
        const size_t middle = low + (high - low) / 2;
        if (fits(shortenedName(name, middle)))
            low = middle;
        else
            high = middle;
    }
    return shortenedName(name, low);
}
