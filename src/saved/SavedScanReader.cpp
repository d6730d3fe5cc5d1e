// The saved-scan parser: a byte cursor over the input's chunks, the format's
// few shapes read by hand (no general JSON tree is built), each entry
// handed to the index's builder as it is read.
#include "saved/SavedScanReader.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "saved/SavedScanInput.h"
#include "scan/TreeIndex.h"
#include "scan/TreeIndexBuilder.h"

namespace {

// The format's own bound on its version numbers.
const uint64_t kMaxVersion = 10000;
// Digits a number may have to be read without a bound check each (a whole
// number below 2^64 has at most 20, and the byte after them is looked at).
const long kFastDigits = 20;
// A listing keeps a name's length in 16 bits; real names are far shorter.
const size_t kMaxNameLength = 0xFFFF;
// Values the reader does not use (metadata, extended fields) may nest, but
// not without end.
const size_t kMaxSkipDepth = 64;

// The keys of an entry the tree is made of.
enum class EntryKey {
    Name,
    Asize,
    Dsize,
    Ino,
    Dev,
    Nlink,
    Hlnkc,
    ReadError,
    Other
};

// The bytes of each key the tree needs (as the enum lists them) and the
// longest of them.
const std::string_view kKnownKeys[] = {"name", "asize", "dsize", "ino", "dev", "nlink", "hlnkc", "read_error"};
const long kLongestKnownKey = 10;

size_t keyLength(EntryKey key) { return kKnownKeys[size_t(key)].size(); }

// The known key whose bytes and closing quote start at `at`, or Other;
// at least kLongestKnownKey + 1 bytes must be readable there. Each test
// has a constant length, so it compiles to a few loads.
EntryKey knownKeyAt(const char* at) {
    switch (at[0]) {
    case 'n':
        if (std::memcmp(at, "name\"", 5) == 0) return EntryKey::Name;
        if (std::memcmp(at, "nlink\"", 6) == 0) return EntryKey::Nlink;
        return EntryKey::Other;
    case 'a': return std::memcmp(at, "asize\"", 6) == 0 ? EntryKey::Asize : EntryKey::Other;
    case 'd':
        if (std::memcmp(at, "dsize\"", 6) == 0) return EntryKey::Dsize;
        if (std::memcmp(at, "dev\"", 4) == 0) return EntryKey::Dev;
        return EntryKey::Other;
    case 'i': return std::memcmp(at, "ino\"", 4) == 0 ? EntryKey::Ino : EntryKey::Other;
    case 'h': return std::memcmp(at, "hlnkc\"", 6) == 0 ? EntryKey::Hlnkc : EntryKey::Other;
    case 'r': return std::memcmp(at, "read_error\"", 11) == 0 ? EntryKey::ReadError : EntryKey::Other;
    default: return EntryKey::Other;
    }
}

// Whether a name holds a '/' or a NUL, which no step of a path may.
bool holdsSlashOrNul(std::string_view name) {
    for (const char c : name)
        if (c == '/' || c == '\0') return true;
    return false;
}

EntryKey entryKeyOf(std::string_view key) {
    if (key == "name") return EntryKey::Name;
    if (key == "asize") return EntryKey::Asize;
    if (key == "dsize") return EntryKey::Dsize;
    if (key == "ino") return EntryKey::Ino;
    if (key == "dev") return EntryKey::Dev;
    if (key == "nlink") return EntryKey::Nlink;
    if (key == "hlnkc") return EntryKey::Hlnkc;
    if (key == "read_error") return EntryKey::ReadError;
    return EntryKey::Other;
}

struct ParseError {
    uint64_t offset;
    std::string expected;
};

// The bytes of the text one at a time, across chunk boundaries, with the
// offset of the current byte counted from the start of the text.
class Cursor {
public:
    explicit Cursor(SavedScanInput& input) : input_(input) {}

    // The current byte, or -1 at the end of the text.
    int peek() {
        if (at_ == end_ && !refill()) return -1;
        return static_cast<unsigned char>(*at_);
    }
    void advance() { ++at_; }
    uint64_t offset() const { return base_ + uint64_t(at_ - begin_); }

    [[noreturn]] void fail(const std::string& expected) {
        std::string found;
        const int c = peek();
        if (c < 0)
            found = "the end of the text";
        else if (c >= 0x20 && c < 0x7F)
            found = std::string("'") + char(c) + "'";
        else
            found = "byte " + std::to_string(c);
        throw ParseError{offset(), "expected " + expected + ", found " + found};
    }

    void skipSpace() {
        for (;;) {
            for (; at_ < end_; ++at_) {
                const char c = *at_;
                if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
            }
            if (!refill()) return;
        }
    }
    void expect(char wanted, const char* what) {
        skipSpace();
        if (peek() != static_cast<unsigned char>(wanted)) fail(what);
        advance();
    }

    // A string's bytes appended to out: escapes decoded (\u as UTF-8, a
    // lone surrogate kept as its three bytes), anything else as it is.
    void readString(std::string& out) {
        skipSpace();
        if (peek() != '"') fail("'\"' opening a string");
        advance();
        for (;;) {
            if (at_ == end_ && !refill()) fail("'\"' closing the string");
            // The run up to the next quote or escape, copied at once.
            const char* run = at_;
            while (run < end_ && *run != '"' && *run != '\\') ++run;
            out.append(at_, size_t(run - at_));
            at_ = run;
            if (at_ == end_) continue;
            if (*at_ == '"') {
                advance();
                return;
            }
            advance();  // the backslash
            readEscape(out);
        }
    }

    // A whole number without sign, fraction or exponent.
    uint64_t readWhole(const char* what) {
        skipSpace();
        // Most numbers end well inside the chunk: read them there without
        // a bound check a digit (19 digits cannot pass 2^64).
        if (end_ - at_ > kFastDigits) {
            const char* p = at_;
            uint64_t value = 0;
            while (p - at_ < kFastDigits - 1 && *p >= '0' && *p <= '9') value = value * 10 + uint64_t(*p++ - '0');
            if (p != at_ && (*p < '0' || *p > '9')) {
                at_ = p;
                if (*p == '.' || *p == 'e' || *p == 'E') fail(std::string(what) + " (a whole number)");
                return value;
            }
        }
        int c = peek();
        if (c < '0' || c > '9') fail(what);
        uint64_t value = 0;
        while (c >= '0' && c <= '9') {
            const uint64_t digit = uint64_t(c - '0');
            if (value > (UINT64_MAX - digit) / 10) fail("a number below 2^64");
            value = value * 10 + digit;
            advance();
            c = peek();
        }
        if (c == '.' || c == 'e' || c == 'E') fail(std::string(what) + " (a whole number)");
        return value;
    }

    // A whole number that may be negative (timestamps).
    int64_t readSigned(const char* what) {
        skipSpace();
        const bool negative = peek() == '-';
        if (negative) advance();
        const uint64_t magnitude = readWhole(what);
        if (magnitude > uint64_t(INT64_MAX)) fail("a number within 64 bits");
        return negative ? -int64_t(magnitude) : int64_t(magnitude);
    }

    bool readBool() {
        skipSpace();
        const bool value = peek() == 't';
        if (peek() != 't' && peek() != 'f') fail("true or false");
        readWord(value ? "true" : "false");
        return value;
    }

    // Any value, read and forgotten; arrays and objects on a counted stack.
    void skipValue() {
        std::vector<char> closers;  // what each open array or object ends with
        std::string scratch;
        for (;;) {
            skipSpace();
            const int c = peek();
            if (c == '[' || c == '{') {
                if (closers.size() >= kMaxSkipDepth) fail("values nested less deeply");
                advance();
                closers.push_back(c == '[' ? ']' : '}');
                skipSpace();
                if (peek() == static_cast<unsigned char>(closers.back())) {
                    advance();
                    closers.pop_back();
                } else {
                    if (closers.back() == '}') readKey(scratch);
                    continue;
                }
            } else if (c == '"') {
                scratch.clear();
                readString(scratch);
            } else if (c == 't') {
                readWord("true");
            } else if (c == 'f') {
                readWord("false");
            } else if (c == 'n') {
                readWord("null");
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                skipNumber();
            } else {
                fail("a value");
            }
            // After a value: the next one in the open array or object, or
            // its end (possibly several ends).
            for (;;) {
                if (closers.empty()) return;
                skipSpace();
                if (peek() == ',') {
                    advance();
                    if (closers.back() == '}') readKey(scratch);
                    break;
                }
                if (peek() != static_cast<unsigned char>(closers.back()))
                    fail(closers.back() == ']' ? "',' or ']'" : "',' or '}'");
                advance();
                closers.pop_back();
            }
        }
    }

    // An entry's key and its colon, told apart among the keys the tree
    // needs; `key` is scratch space for one that does not fit the chunk.
    EntryKey readEntryKey(std::string& key) {
        skipSpace();
        // The usual keys, whole in the chunk, are told apart there by their
        // bytes and the closing quote; anything else goes the long way.
        if (end_ - at_ > kLongestKnownKey + 2 && *at_ == '"') {
            const EntryKey known = knownKeyAt(at_ + 1);
            if (known != EntryKey::Other) {
                at_ += keyLength(known) + 2;
                expect(':', "':' after a key");
                return known;
            }
        }
        readKey(key);
        return entryKeyOf(key);
    }

    // A key and its colon.
    void readKey(std::string& key) {
        key.clear();
        readString(key);
        expect(':', "':' after a key");
    }

    bool atEnd() {
        skipSpace();
        return peek() < 0;
    }

    const std::string& inputProblem() const { return input_.problem(); }

private:
    bool refill() {
        const char* data = nullptr;
        size_t size = 0;
        base_ += uint64_t(end_ - begin_);
        begin_ = at_ = end_ = nullptr;
        if (!input_.next(data, size)) {
            if (!input_.problem().empty()) throw ParseError{base_, input_.problem()};
            return false;
        }
        begin_ = at_ = data;
        end_ = data + size;
        return true;
    }

    void readWord(const char* word) {
        for (const char* w = word; *w; ++w) {
            if (peek() != static_cast<unsigned char>(*w)) fail(std::string("'") + word + "'");
            advance();
        }
    }

    void skipNumber() {
        if (peek() == '-') advance();
        bool digits = false;
        for (int c = peek(); (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
             c = peek()) {
            digits = true;
            advance();
        }
        if (!digits) fail("a number");
    }

    unsigned readHex4() {
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const int c = peek();
            unsigned digit;
            if (c >= '0' && c <= '9')
                digit = unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = unsigned(c - 'A' + 10);
            else
                fail("four hexadecimal digits after \\u");
            value = value * 16 + digit;
            advance();
        }
        return value;
    }

    static void appendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out.push_back(char(code));
        } else if (code < 0x800) {
            out.push_back(char(0xC0 | (code >> 6)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(char(0xE0 | (code >> 12)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (code >> 18)));
            out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
    }

    void readEscape(std::string& out) {
        const int c = peek();
        switch (c) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
            advance();
            unsigned code = readHex4();
            // A high surrogate followed by a low one is one character.
            if (code >= 0xD800 && code < 0xDC00 && peek() == '\\') {
                advance();
                if (peek() != 'u') {
                    appendUtf8(out, code);
                    readEscape(out);  // an ordinary escape after a lone surrogate: one level only
                    return;
                }
                advance();
                const unsigned low = readHex4();
                if (low >= 0xDC00 && low < 0xE000) {
                    appendUtf8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
                } else {
                    appendUtf8(out, code);
                    appendUtf8(out, low);
                }
                return;
            }
            appendUtf8(out, code);
            return;
        }
        default: fail("an escape (\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u)");
        }
        advance();
    }

    SavedScanInput& input_;
    const char* begin_ = nullptr;  // the current chunk
    const char* at_ = nullptr;
    const char* end_ = nullptr;
    uint64_t base_ = 0;  // offset of begin_
};

// The fields of one info object the tree needs.
struct Info {
    bool named = false;
    uint64_t asize = 0, dsize = 0, inode = 0, links = 0, device = 0;
    bool hasInode = false, hasDevice = false, hardLinked = false, readError = false;
};

class Parser {
public:
    Parser(SavedScanInput& input, SavedScanInfo& info, TreeIndexBuilder& builder)
        : cursor_(input), info_(info), builder_(builder) {}

    void parse() {
        cursor_.expect('[', "'[' opening the saved scan");
        if (cursor_.readWhole("the format's major version") != 1) cursor_.fail("major version 1");
        cursor_.expect(',', "',' after the major version");
        info_.minorVersion = cursor_.readWhole("the format's minor version");
        if (info_.minorVersion > kMaxVersion) cursor_.fail("a minor version up to 10000");
        cursor_.expect(',', "',' after the minor version");
        readMetadata();
        cursor_.expect(',', "',' after the metadata");
        readTree();
        cursor_.expect(']', "']' closing the saved scan");
        if (!cursor_.atEnd()) cursor_.fail("the end of the text after the saved scan");
    }

private:
    void readMetadata() {
        cursor_.expect('{', "'{' opening the metadata");
        cursor_.skipSpace();
        if (cursor_.peek() == '}') {
            cursor_.advance();
            return;
        }
        for (;;) {
            cursor_.readKey(key_);
            cursor_.skipSpace();
            if (key_ == "timestamp" && cursor_.peek() != '"') {
                info_.timestamp = cursor_.readSigned("a timestamp");
            } else if (key_ == "progname" && cursor_.peek() == '"') {
                info_.program.clear();
                cursor_.readString(info_.program);
            } else {
                cursor_.skipValue();
            }
            cursor_.skipSpace();
            if (cursor_.peek() == '}') {
                cursor_.advance();
                return;
            }
            cursor_.expect(',', "',' or '}' in the metadata");
        }
    }

    // Reads one info object, its name into name_.
    Info readInfo(bool root) {
        const uint64_t start = cursor_.offset();
        cursor_.expect('{', "'{' opening an entry");
        Info info;
        name_.clear();
        cursor_.skipSpace();
        if (cursor_.peek() != '}') {
            for (;;) {
                readField(info, root);
                cursor_.skipSpace();
                if (cursor_.peek() == '}') break;
                cursor_.expect(',', "',' or '}' in an entry");
            }
        }
        if (!info.named) throw ParseError{start, "expected an entry with a \"name\""};
        cursor_.advance();  // the '}'
        return info;
    }

    void readField(Info& info, bool root) {
        switch (cursor_.readEntryKey(key_)) {
        case EntryKey::Name: {
            if (info.named) cursor_.fail("one \"name\" in an entry");
            const uint64_t at = cursor_.offset();
            cursor_.readString(name_);
            info.named = true;
            const std::string_view name(name_);
            // Below the root a name is one step of a path.
            if (!root && (name.empty() || name == "." || name == ".." || holdsSlashOrNul(name)))
                throw ParseError{at, "expected a name without '/' or NUL, not empty, \".\" or \"..\""};
            if (root && name.find('\0') != std::string_view::npos)
                throw ParseError{at, "expected a root name without NUL"};
            if (!root && name.size() > kMaxNameLength) throw ParseError{at, "expected a name of at most 65535 bytes"};
            break;
        }
        case EntryKey::Asize: info.asize = cursor_.readWhole("a size in bytes"); break;
        case EntryKey::Dsize: info.dsize = cursor_.readWhole("a size in bytes"); break;
        case EntryKey::Ino:
            info.inode = cursor_.readWhole("an inode number");
            info.hasInode = true;
            break;
        case EntryKey::Dev:
            info.device = cursor_.readWhole("a device number");
            info.hasDevice = true;
            break;
        case EntryKey::Nlink: info.links = cursor_.readWhole("a link count"); break;
        case EntryKey::Hlnkc: info.hardLinked = cursor_.readBool(); break;
        case EntryKey::ReadError: info.readError = cursor_.readBool(); break;
        case EntryKey::Other:
            // excluded, notreg, the extended fields (uid, gid, mode, mtime)
            // and anything newer: the tree does not need them.
            cursor_.skipValue();
            break;
        }
    }

    void readTree() {
        // The device of each open folder, for the hard links below it.
        std::vector<uint64_t> devices;
        cursor_.expect('[', "'[' opening the root folder");
        {
            const uint64_t at = cursor_.offset();
            const Info info = readInfo(true);
            info_.rootName = name_;
            if (!builder_.openFolder(name_, info.asize, info.dsize, info.readError))
                throw ParseError{at, "expected fewer than 4 G entries and bytes of names"};
            devices.push_back(info.device);
        }
        while (builder_.depth() > 0) {
            cursor_.skipSpace();
            const int c = cursor_.peek();
            if (c == ']') {
                cursor_.advance();
                builder_.closeFolder();
                devices.pop_back();
                continue;
            }
            if (c != ',') cursor_.fail("',' or ']' in a folder");
            cursor_.advance();
            cursor_.skipSpace();
            const uint64_t at = cursor_.offset();
            bool added = false;
            if (cursor_.peek() == '[') {
                if (builder_.depth() >= SavedScanReader::kMaxDepth) cursor_.fail("folders nested at most 4096 deep");
                cursor_.advance();
                const Info info = readInfo(false);
                added = builder_.openFolder(name_, info.asize, info.dsize, info.readError);
                if (added) devices.push_back(info.hasDevice ? info.device : devices.back());
            } else if (cursor_.peek() == '{') {
                const Info info = readInfo(false);
                uint32_t links = 0;
                // The index counts a hard-linked file once, at the first of
                // its paths in byte order, as for a scan of the disk.
                if (info.hasInode && (info.hardLinked || info.links > 1)) {
                    const uint64_t count = info.links > 1 ? info.links : 2;
                    links = count > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(count);
                }
                added = builder_.addFile(name_, info.asize, info.dsize, links, info.inode,
                                         info.hasDevice ? info.device : devices.back());
            } else {
                cursor_.fail("'[' opening a folder or '{' opening an entry");
            }
            if (!added) throw ParseError{at, "expected fewer than 4 G entries and bytes of names"};
        }
    }

    Cursor cursor_;
    SavedScanInfo& info_;
    TreeIndexBuilder& builder_;
    std::string key_;
    std::string name_;
};

}  // namespace

bool SavedScanReader::read(SavedScanInput& input, TreeIndex& index) {
    problem_.clear();
    info_ = SavedScanInfo();
    try {
        TreeIndexBuilder builder;
        Parser parser(input, info_, builder);
        parser.parse();
        if (!builder.build(index)) {
            problem_ = "the index is full or out of memory";
            return false;
        }
        return true;
    } catch (const ParseError& error) {
        problem_ = "byte " + std::to_string(error.offset) + ": " + error.expected;
        return false;
    } catch (const std::bad_alloc&) {
        problem_ = "not enough memory to read the saved scan";
        return false;
    }
}
