// SavedScanInput: the bytes of a saved scan, handed out a chunk at a time so
// a file of gigabytes is never held whole. The source is a file, standard
// input ("-") or a block of memory (tests, the fuzz target); text that
// starts with the zstd frame magic is decompressed on the way, whatever the
// file is called.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef struct ZSTD_DCtx_s ZSTD_DCtx;

class SavedScanInput {
public:
    // Opens `path` ("-" is standard input). False, with problem() set, when
    // it cannot be opened.
    bool open(const std::string& path);
    // Reads from memory the caller keeps alive while this input is used.
    void openMemory(const void* data, size_t size);
    SavedScanInput() = default;
    ~SavedScanInput();
    SavedScanInput(const SavedScanInput&) = delete;
    SavedScanInput& operator=(const SavedScanInput&) = delete;

    // The next chunk of text: true with at least one byte, or false at the
    // end of the text or on a failure (then problem() is not empty).
    bool next(const char*& data, size_t& size);
    const std::string& problem() const { return problem_; }
    bool compressed() const { return zstd_ != nullptr; }

private:
    // The next raw bytes into raw_ (file) or the rest of the memory block.
    bool nextRaw();
    bool startDecoding();

    // Chunks of this size keep the reads few and the buffer in cache.
    static constexpr size_t kChunkBytes = 256 * 1024;

    int fd_ = -1;
    bool ownsFd_ = false;
    bool opened_ = false;
    bool firstRead_ = true;
    const char* memory_ = nullptr;  // a memory source, or null
    size_t memoryLeft_ = 0;
    std::vector<char> raw_;          // the file's bytes as read
    const char* rawData_ = nullptr;  // raw bytes not yet handed on
    size_t rawSize_ = 0;
    bool rawEnded_ = false;
    ZSTD_DCtx* zstd_ = nullptr;  // set while decompressing
    std::vector<char> decoded_;
    bool frameOpen_ = false;      // a zstd frame began and has not ended
    bool outputPending_ = false;  // the last call filled the output: more may wait
    std::string path_;
    std::string problem_;
};
