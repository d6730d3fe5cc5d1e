// NamePattern: substring and wildcard matching of names, ASCII case folded.
#include "scan/NamePattern.h"

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The bytes of the UTF-8 character starting at `at` (1 for a stray byte).
size_t characterBytes(std::string_view s, size_t at) {
    size_t end = at + 1;
    while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
    return end - at;
}

}  // namespace

NamePattern::NamePattern(const std::string& text) : text_(text) {
    for (char& c : text_) {
        c = lowerAscii(c);
        if (c == '*' || c == '?') wildcards_ = true;
    }
}

// Greedy matching with one step back to the last star: linear in the
// name for each star, never exponential.
bool NamePattern::wholeMatch(std::string_view name) const {
    size_t p = 0, n = 0;
    size_t starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < text_.size() && text_[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < text_.size() && text_[p] == '?') {
            ++p;
            n += characterBytes(name, n);
        } else if (p < text_.size() && text_[p] == lowerAscii(name[n])) {
            ++p;
            ++n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            starN += characterBytes(name, starN);
            n = starN;
        } else {
            return false;
        }
    }
    while (p < text_.size() && text_[p] == '*') ++p;
    return p == text_.size();
}

bool NamePattern::match(std::string_view name, Rank& rank) const {
    if (text_.empty()) return false;
    if (wildcards_) {
        if (!wholeMatch(name)) return false;
        rank = kExact;
        return true;
    }
    if (text_.size() > name.size()) return false;
    const size_t last = name.size() - text_.size();
    for (size_t at = 0; at <= last; ++at) {
        size_t i = 0;
        while (i < text_.size() && lowerAscii(name[at + i]) == text_[i]) ++i;
        if (i < text_.size()) continue;
        rank = at > 0 ? kInside : (name.size() == text_.size() ? kExact : kPrefix);
        return true;
    }
    return false;
}
