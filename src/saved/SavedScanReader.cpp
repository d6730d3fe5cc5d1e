// The saved-scan parser: a byte cursor over the input's chunks, the format's
// few shapes read by hand (no general JSON tree is built), a preorder list
// of the entries, and the breadth-first hand-over to the index.
#include "saved/SavedScanReader.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "saved/SavedScanInput.h"
#include "scan/FolderListing.h"
#include "scan/TreeIndex.h"

namespace {

// The format's own bound on its version numbers.
const uint64_t kMaxVersion = 10000;
// Records keep a subtree's end in 30 bits.
const uint64_t kMaxEntries = (uint64_t(1) << 30) - 2;
// Offsets into the names are 32-bit, as in the index.
const uint64_t kMaxNameBytes = 0xFFFFFFF0u;
// A listing keeps a name's length in 16 bits; real names are far shorter.
const size_t kMaxNameLength = 0xFFFF;
// Values the reader does not use (metadata, extended fields) may nest, but
// not without end.
const size_t kMaxSkipDepth = 64;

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
            const int c = peek();
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
            advance();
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

// One entry in file order. A folder's entries follow it; `end` is the
// record after its subtree, so its children can be walked by skipping.
struct Record {           // 24 bytes
    uint64_t asize;       // apparent bytes (a folder's own)
    uint64_t dsize;       // bytes on disk
    uint32_t nameOffset;  // into the names, in file order: a name ends where the next begins
    uint32_t kindAndEnd;  // kind in the top two bits; for a folder, the record after its subtree
};
static_assert(sizeof(Record) == 24, "records stay small: the list holds every entry at once");

const uint32_t kEndMask = 0x3FFFFFFFu;
const uint32_t kFile = 0u << 30;
const uint32_t kRepeatFile = 1u << 30;  // a hard link counted at an earlier entry
const uint32_t kFolder = 2u << 30;
const uint32_t kUnreadableFolder = 3u << 30;

// A file of several links, for the index's link facts.
struct RecordLink {
    uint32_t record;
    uint32_t links;
    uint64_t inode;
    uint64_t device;  // the index tells hard links apart by (device, inode)
};

struct LinkKeyHash {
    size_t operator()(const std::pair<uint64_t, uint64_t>& key) const {
        return std::hash<uint64_t>()(key.first * 0x9E3779B97F4A7C15ull ^ key.second);
    }
};

// The fields of one info object the tree needs.
struct Info {
    bool named = false;
    uint64_t asize = 0, dsize = 0, inode = 0, links = 0, device = 0;
    bool hasInode = false, hasDevice = false, hardLinked = false, readError = false;
};

class Parser {
public:
    Parser(SavedScanInput& input, SavedScanInfo& info) : cursor_(input), info_(info) {}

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

    std::vector<Record> records;
    std::string names;
    std::vector<RecordLink> links;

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

    // Reads one info object into a new record (its name onto names).
    Info readInfo(bool root) {
        const uint64_t start = cursor_.offset();
        cursor_.expect('{', "'{' opening an entry");
        Info info;
        const size_t nameStart = names.size();
        if (records.size() >= kMaxEntries) cursor_.fail("at most 2^30 entries");
        cursor_.skipSpace();
        if (cursor_.peek() != '}') {
            for (;;) {
                cursor_.readKey(key_);
                readField(info, nameStart, root);
                cursor_.skipSpace();
                if (cursor_.peek() == '}') break;
                cursor_.expect(',', "',' or '}' in an entry");
            }
        }
        if (!info.named) throw ParseError{start, "expected an entry with a \"name\""};
        cursor_.advance();  // the '}'
        if (names.size() > kMaxNameBytes) throw ParseError{start, "expected at most 4 GiB of names"};
        return info;
    }

    void readField(Info& info, size_t nameStart, bool root) {
        const std::string& k = key_;
        if (k == "name") {
            if (info.named) cursor_.fail("one \"name\" in an entry");
            const uint64_t at = cursor_.offset();
            cursor_.readString(names);
            info.named = true;
            const std::string_view name(names.data() + nameStart, names.size() - nameStart);
            // Below the root a name is one step of a path.
            if (!root && (name.empty() || name == "." || name == ".." ||
                          name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos))
                throw ParseError{at, "expected a name without '/' or NUL, not empty, \".\" or \"..\""};
            if (root && name.find('\0') != std::string_view::npos)
                throw ParseError{at, "expected a root name without NUL"};
            if (!root && name.size() > kMaxNameLength) throw ParseError{at, "expected a name of at most 65535 bytes"};
        } else if (k == "asize") {
            info.asize = cursor_.readWhole("a size in bytes");
        } else if (k == "dsize") {
            info.dsize = cursor_.readWhole("a size in bytes");
        } else if (k == "ino") {
            info.inode = cursor_.readWhole("an inode number");
            info.hasInode = true;
        } else if (k == "dev") {
            info.device = cursor_.readWhole("a device number");
            info.hasDevice = true;
        } else if (k == "nlink") {
            info.links = cursor_.readWhole("a link count");
        } else if (k == "hlnkc") {
            info.hardLinked = cursor_.readBool();
        } else if (k == "read_error") {
            info.readError = cursor_.readBool();
        } else {
            // excluded, notreg, the extended fields (uid, gid, mode, mtime)
            // and anything newer: the tree does not need them.
            cursor_.skipValue();
        }
    }

    void addRecord(const Info& info, size_t nameStart, uint32_t kind, uint64_t device) {
        uint32_t k = kind;
        if (kind == kFile && info.hasInode && (info.hardLinked || info.links > 1)) {
            // The first entry of an inode counts; later ones are repeats.
            if (!seenLinks_.emplace(device, info.inode).second) k = kRepeatFile;
            const uint64_t count = info.links > 1 ? info.links : 2;
            links.push_back(RecordLink{uint32_t(records.size()), count > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(count),
                                       info.inode, device});
        }
        records.push_back(Record{info.asize, info.dsize, uint32_t(nameStart), k});
    }

    void readTree() {
        struct Open {
            uint32_t record;
            uint64_t device;
        };
        std::vector<Open> open;
        cursor_.expect('[', "'[' opening the root folder");
        {
            const size_t nameStart = names.size();
            const Info info = readInfo(true);
            info_.rootName = names.substr(nameStart);
            addRecord(info, nameStart, info.readError ? kUnreadableFolder : kFolder, info.device);
            open.push_back(Open{0, info.device});
        }
        while (!open.empty()) {
            cursor_.skipSpace();
            const int c = cursor_.peek();
            if (c == ']') {
                cursor_.advance();
                records[open.back().record].kindAndEnd |= uint32_t(records.size());
                open.pop_back();
                continue;
            }
            if (c != ',') cursor_.fail("',' or ']' in a folder");
            cursor_.advance();
            cursor_.skipSpace();
            const size_t nameStart = names.size();
            if (cursor_.peek() == '[') {
                if (open.size() >= SavedScanReader::kMaxDepth) cursor_.fail("folders nested at most 4096 deep");
                cursor_.advance();
                const Info info = readInfo(false);
                const uint64_t device = info.hasDevice ? info.device : open.back().device;
                const auto record = uint32_t(records.size());
                addRecord(info, nameStart, info.readError ? kUnreadableFolder : kFolder, device);
                open.push_back(Open{record, device});
            } else if (cursor_.peek() == '{') {
                const Info info = readInfo(false);
                addRecord(info, nameStart, kFile, info.hasDevice ? info.device : open.back().device);
            } else {
                cursor_.fail("'[' opening a folder or '{' opening an entry");
            }
        }
    }

    Cursor cursor_;
    SavedScanInfo& info_;
    std::string key_;
    std::unordered_set<std::pair<uint64_t, uint64_t>, LinkKeyHash> seenLinks_;
};

size_t nameLengthOf(const std::vector<Record>& records, const std::string& names, size_t r) {
    const size_t end = r + 1 < records.size() ? records[r + 1].nameOffset : names.size();
    return end - records[r].nameOffset;
}

// Hands the preorder list to the index one folder at a time, parents first.
bool fillIndex(const Parser& parsed, TreeIndex& index, std::string& problem) {
    const std::vector<Record>& records = parsed.records;
    // (record, folder id) of the folders still to add, in id order.
    std::deque<std::pair<uint32_t, uint32_t>> queue;
    queue.emplace_back(0, TreeIndex::kRootFolder);
    FolderListing listing;
    std::vector<uint32_t> subfolders;                     // records of the current folder's subfolders
    const std::vector<RecordLink>& links = parsed.links;  // in record order
    while (!queue.empty()) {
        const auto [record, folder] = queue.front();
        queue.pop_front();
        listing.clear();
        subfolders.clear();
        listing.ownSize = records[record].asize;
        listing.ownDiskBytes = records[record].dsize;
        const uint32_t end = records[record].kindAndEnd & kEndMask;
        // The folder's files come in record order, with the links of its
        // subfolders' subtrees in between: one search, then forward only.
        auto link = std::lower_bound(links.begin(), links.end(), record,
                                     [](const RecordLink& l, uint32_t r) { return l.record <= r; });
        for (uint32_t r = record + 1; r < end;) {
            const Record& child = records[r];
            const uint32_t kind = child.kindAndEnd & ~kEndMask;
            FolderListing::Item item;
            item.nameOffset = uint32_t(listing.names.size());
            item.nameLength = uint16_t(nameLengthOf(records, parsed.names, r));
            listing.names.append(parsed.names, child.nameOffset, item.nameLength);
            if (kind == kFolder || kind == kUnreadableFolder) {
                listing.folders.push_back(item);
                subfolders.push_back(r);
                r = child.kindAndEnd & kEndMask;
                continue;
            }
            item.size = child.asize;
            item.diskBytes = child.dsize;
            // The index counts a hard-linked file once, at the first of its
            // paths in byte order, as for a scan of the disk.
            while (link != links.end() && link->record < r) ++link;
            if (link != links.end() && link->record == r) {
                item.links = link->links;
                item.inode = link->inode;
                listing.device = link->device;
                listing.linkedFiles.emplace_back(uint32_t(listing.files.size()), link->inode);
            }
            listing.files.push_back(item);
            ++r;
        }
        const bool unreadable = (records[record].kindAndEnd & ~kEndMask) == kUnreadableFolder;
        if (unreadable && listing.files.empty() && listing.folders.empty()) {
            index.markNotListed(folder, TreeIndex::FolderState::Unreadable, listing.ownSize, listing.ownDiskBytes);
            continue;
        }
        uint32_t first = 0;
        if (!index.addListing(folder, listing, first)) {
            problem = "the index is full or out of memory";
            return false;
        }
        for (size_t i = 0; i < subfolders.size(); ++i) queue.emplace_back(subfolders[i], first + uint32_t(i));
    }
    index.finish();
    return true;
}

}  // namespace

bool SavedScanReader::read(SavedScanInput& input, TreeIndex& index) {
    problem_.clear();
    info_ = SavedScanInfo();
    try {
        Parser parser(input, info_);
        parser.parse();
        return fillIndex(parser, index, problem_);
    } catch (const ParseError& error) {
        problem_ = "byte " + std::to_string(error.offset) + ": " + error.expected;
        return false;
    } catch (const std::bad_alloc&) {
        problem_ = "not enough memory to read the saved scan";
        return false;
    }
}
