// The settings file's text: parsing with its damage rules, and the
// write through a renamed temporary file.
#include "app/SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// New folders for the file are the person's own: settings are nobody
// else's business.
constexpr mode_t kFolderMode = 0700;

bool keyCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

// Cuts blanks and tabs at both ends but a carriage return only at the end, so "a = 2" from a file
// with CR LF lines gives the same text as from one with LF.
std::string trimmed(const std::string& text) {
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return std::string();
    const size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

// The folder part of path ("/a/b/settings" gives "/a/b"); empty for none.
std::string folderOf(const std::string& path) {
    // A bare "settings" and "/settings" both give an empty folder, which makeFolder takes as
    // nothing to make.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

// mkdir -p for the last two levels at most: the config folder and ours
// inside it. Anything further up must already be there.
bool makeFolder(const std::string& folder) {
    if (folder.empty()) return true;
    struct stat info;
    if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    const std::string parent = folderOf(folder);
    if (!parent.empty() && ::stat(parent.c_str(), &info) != 0 && ::mkdir(parent.c_str(), kFolderMode) != 0)
        return false;
    // EEXIST counts as success because another process may have made the folder since the stat
    // above.
    return ::mkdir(folder.c_str(), kFolderMode) == 0 || errno == EEXIST;
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than asked: if 4096 of 5000 go out, done is 4096 and the next
        // call offers the other 904. A signal's interruption is simply tried again.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

bool SettingsFile::parse(const std::string& text) {
    values_.clear();
    problem_.clear();
    // Drops the pairs already read, so a damaged file gives no values at all rather than its first
    // half.
    auto damaged = [&](size_t line, const char* why) {
        values_.clear();
        problem_ = "line " + std::to_string(line) + ": " + why;
        return false;
    };
    if (text.size() > kMostBytes) return damaged(1, "the file is too large to be settings");
    size_t lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string raw = text.substr(start, end - start);
        // For a last line without a newline, end is the text's size, so start passes it and the
        // loop ends.
        start = end + 1;
        ++lineNumber;
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and
        // count as control characters. The check comes before comments are skipped, so it holds
        // for them too.
        for (char c : raw)
            if ((unsigned char)(c) < 0x20 && c != '\t' && c != '\r') return damaged(lineNumber, "a control character");
        const std::string line = trimmed(raw);
        if (line.empty() || line[0] == '#') continue;
        // Only the first "=" splits the line: "a = b=c" gives the key "a" and the value "b=c". An
        // empty value is accepted, an empty key is not.
        const size_t equals = line.find('=');
        if (equals == std::string::npos) return damaged(lineNumber, "no \"=\"");
        const std::string key = trimmed(line.substr(0, equals));
        if (key.empty()) return damaged(lineNumber, "no key before \"=\"");
        for (char c : key)
            if (!keyCharacter(c)) return damaged(lineNumber, "a key of other than a-z, 0-9 and _");
        if (find(key)) return damaged(lineNumber, "a key given twice");
        values_.emplace_back(key, trimmed(line.substr(equals + 1)));
    }
    return true;
}

bool SettingsFile::read(const std::string& path) {
    values_.clear();
    problem_.clear();
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here; with it the open
    // returns and the fstat below turns the FIFO away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // No file yet is the normal first run: success with no values.
        if (errno == ENOENT) return true;
        problem_ = std::strerror(errno);
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        problem_ = "not a regular file";
        return false;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem_ = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(buffer, size_t(n));
        // Stops at most one buffer past the limit, so a huge file is never read whole into memory.
        if (text.size() > kMostBytes) break;  // parse refuses it
    }
    ::close(fd);
    return parse(text);
}

// Writes the pairs in the order they are held. Comments in a file that was read are not kept,
// since parse stores only pairs.
std::string SettingsFile::text() const {
    std::string out = "# Kelvane settings, written on quit; --no-settings leaves them alone.\n";
    for (const auto& value : values_) out += value.first + " = " + value.second + "\n";
    return out;
}

bool SettingsFile::write(const std::string& path) {
    problem_.clear();
    const std::string folder = folderOf(path);
    if (!makeFolder(folder)) {
        problem_ = "cannot make the folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    // The temporary file sits beside the real one because rename replaces a file in one step only
    // within a file system; a reader then finds the old settings or the new, never a part.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(&temporary[0]);
    if (fd < 0) {
        problem_ = "cannot write in " + folder + ": " + std::strerror(errno);
        return false;
    }
    // The data is flushed before the rename, so that a crash cannot leave the real name on a file
    // whose contents never reached the disk.
    const bool written = writeAll(fd, text()) && ::fsync(fd) == 0;
    // Kept now because the close below may change errno.
    const int writeError = errno;
    // The order counts: close comes first so the descriptor is released even after a failed write,
    // and rename runs only when both went well.
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        problem_ = "cannot write " + path + ": " + std::strerror(written ? errno : writeError);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// The pointer leads into values_, so a later set, parse or read can leave it dangling; copy the
// value to keep it.
const std::string* SettingsFile::find(const std::string& key) const {
    for (const auto& value : values_)
        if (value.first == key) return &value.second;
    return nullptr;
}

// A known key is replaced where it stands, which keeps the file's order and keeps keys single, as
// parse demands when the file is read back.
void SettingsFile::set(const std::string& key, const std::string& value) {
    for (auto& existing : values_)
        if (existing.first == key) {
            existing.second = value;
            return;
        }
    values_.emplace_back(key, value);
}
