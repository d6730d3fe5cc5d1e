// NamePattern: what a search text matches in one name, and how well. A text
// holding `*` (any run of characters, none included) or `?` (any one
// character) must match the whole name; a text without them matches any
// name that holds it. ASCII letters compare without case, every other byte
// as it is; `?` takes a whole UTF-8 character. A match is ranked: the name
// is the text (every match of a text with wildcards ranks so: it covers the
// whole name), the name begins with the text, or the text is inside it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class NamePattern {
public:
    // Best first; the numbers order the list.
    enum Rank : uint8_t {
        kExact = 0,
        kPrefix = 1,
        kInside = 2,
    };

    explicit NamePattern(const std::string& text);

    bool empty() const { return text_.empty(); }
    bool hasWildcards() const { return wildcards_; }
    // Whether the name matches; when it does, rank says how well.
    bool match(std::string_view name, Rank& rank) const;
    bool matches(std::string_view name) const {
        Rank ignored;
        return match(name, ignored);
    }

private:
    bool wholeMatch(std::string_view name) const;

    std::string text_;  // ASCII letters lower-cased
    bool wildcards_ = false;
};
