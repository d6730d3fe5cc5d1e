// SavedScanOutput: where a saved scan is written: a file, or standard
// output ("-"), plain, or zstd-compressed when the file's name ends with
// ".zst". Buffered; finish() writes what is left and says whether all of
// it got there. A regular file is written under a temporary name beside it
// and renamed over it only by a finish() that succeeded: until then, and
// after any failure, the file named holds what it held before.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

typedef struct ZSTD_CCtx_s ZSTD_CCtx;
struct stat;

class SavedScanOutput {
public:
    SavedScanOutput() = default;
    ~SavedScanOutput();  // closes without finishing: the temporary file goes, the one named is untouched
    SavedScanOutput(const SavedScanOutput&) = delete;
    SavedScanOutput& operator=(const SavedScanOutput&) = delete;

    // False, with problem() set, when the file cannot be created.
    bool open(const std::string& path);
    void write(const char* data, size_t size);
    void write(const std::string& text) { write(text.data(), text.size()); }
    // Flushes, ends the compressed frame, closes; true when every byte was
    // written.
    bool finish();
    const std::string& problem() const { return problem_; }

private:
    void flush();
    void writeRaw(const char* data, size_t size);
    bool openTemporary(const std::string& path, const struct stat* existing);

    // A write to the system this large keeps the calls few.
    static constexpr size_t kBufferBytes = 256 * 1024;
    // Temporary names tried before giving up: another writer's leftovers
    // (one per crashed process at most) never fill them all.
    static constexpr int kTemporaryAttempts = 100;

    int fd_ = -1;
    bool ownsFd_ = false;
    ZSTD_CCtx* zstd_ = nullptr;  // set for a ".zst" file
    std::vector<char> buffer_;
    size_t used_ = 0;
    std::vector<char> compressed_;
    std::string problem_;    // the first failure; later writes are dropped
    std::string temporary_;  // the file being written, renamed to target_ by finish()
    std::string target_;
};
