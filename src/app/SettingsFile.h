// SettingsFile: the text file that keeps the viewer's settings between runs,
// one "key = value" a line ('#' starts a comment line, blank lines are
// skipped). It only reads, checks and writes text: which keys exist and
// what their values mean is RememberedSettings' business. A file that is
// damaged anywhere is refused whole, so a half-read file never mixes with
// the defaults.
#pragma once

#include <string>
#include <utility>
#include <vector>

class SettingsFile {
public:
    // Larger than any file this viewer writes by far: anything bigger is
    // not ours, and is refused before it is read into memory.
    static constexpr size_t kMostBytes = 64 * 1024;

    // The file's lines into values. False on damage, the values then
    // empty and problem() saying which line and why: a line without "=", a
    // key that is empty or not made of a-z, 0-9 and "_", a key given twice,
    // a control character (a NUL among them), more than kMostBytes.
    bool parse(const std::string& text);
    // Reads and parses the file. A missing file is no damage: true, no
    // values. An unreadable or damaged one: false, problem() says why.
    bool read(const std::string& path);
    // The values as the file holds them, in the order they were first set
    // or read.
    std::string text() const;
    // text() into path through a temporary file in the same folder, renamed
    // over it, so a reader never sees half a file. The folder is made
    // (with its parent) when missing. False with problem() on failure.
    bool write(const std::string& path);

    // The value of key; null when the file does not have it.
    const std::string* find(const std::string& key) const;
    void set(const std::string& key, const std::string& value);
    bool empty() const { return values_.empty(); }
    const std::string& problem() const { return problem_; }

private:
    std::vector<std::pair<std::string, std::string>> values_;  // keys unique, in file order
    std::string problem_;
};
