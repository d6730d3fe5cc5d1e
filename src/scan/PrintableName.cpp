// The escaping of names for human output; see the header for the form.
#include "scan/PrintableName.h"

#include <cstdint>

namespace {

void appendHex(std::string& out, unsigned char byte) {
    static const char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0xF]);
}

// The length of the valid UTF-8 sequence starting at `at` that encodes a
// code point from U+00A0 on (no overlong form, no surrogate, at most
// U+10FFFF), or 0 when there is none.
size_t printableSequence(std::string_view name, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(name[at + i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    uint32_t point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07u;
    } else {
        return 0;
    }
    if (at + length > name.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        point = (point << 6) | (byte(i) & 0x3Fu);
    }
    static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    if (point < 0xA0) return 0;  // a C1 control
    return length;
}

}  // namespace

std::string printableName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t at = 0; at < name.size();) {
        const auto c = static_cast<unsigned char>(name[at]);
        if (c >= 0x20 && c < 0x7F) {
            if (c == '\\') out.push_back('\\');
            out.push_back(char(c));
            ++at;
            continue;
        }
        if (c >= 0x80) {
            if (const size_t length = printableSequence(name, at)) {
                out.append(name.substr(at, length));
                at += length;
            } else {
                appendHex(out, c);
                ++at;
            }
            continue;
        }
        static const char kNamed[] = "\a\b\t\n\v\f\r";
        static const char kLetters[] = "abtnvfr";
        bool named = false;
        for (size_t i = 0; kNamed[i]; ++i) {
            if (char(c) == kNamed[i]) {
                out.push_back('\\');
                out.push_back(kLetters[i]);
                named = true;
            }
        }
        if (!named) appendHex(out, c);
        ++at;
    }
    return out;
}
