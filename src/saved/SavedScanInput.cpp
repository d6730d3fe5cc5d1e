// Chunked reading of a saved scan, plain or zstd-compressed (told apart by
// the first four bytes), from a file, standard input or memory.
#include "saved/SavedScanInput.h"

#include <fcntl.h>
#include <unistd.h>
#include <zstd.h>

#include <cerrno>
#include <cstring>

namespace {

// Every zstd frame starts with these bytes (little-endian 0xFD2FB528).
const unsigned char kZstdMagic[4] = {0x28, 0xB5, 0x2F, 0xFD};

}  // namespace

SavedScanInput::~SavedScanInput() {
    if (ownsFd_ && fd_ >= 0) ::close(fd_);
    if (zstd_) ZSTD_freeDCtx(zstd_);
}

bool SavedScanInput::open(const std::string& path) {
    path_ = path;
    if (path == "-") {
        fd_ = STDIN_FILENO;
        ownsFd_ = false;
    } else {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            problem_ = std::string("cannot open: ") + std::strerror(errno);
            return false;
        }
        ownsFd_ = true;
    }
    raw_.resize(kChunkBytes);
    opened_ = true;
    return true;
}

void SavedScanInput::openMemory(const void* data, size_t size) {
    memory_ = static_cast<const char*>(data);
    memoryLeft_ = size;
    opened_ = true;
}

bool SavedScanInput::nextRaw() {
    if (rawEnded_) return false;
    if (memory_) {
        rawData_ = memory_;
        rawSize_ = memoryLeft_;
        memoryLeft_ = 0;
        rawEnded_ = true;
        return rawSize_ > 0;
    }
    for (;;) {
        const ssize_t got = ::read(fd_, raw_.data(), raw_.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            problem_ = std::string("cannot read: ") + std::strerror(errno);
            rawEnded_ = true;
            return false;
        }
        if (got == 0) {
            rawEnded_ = true;
            return false;
        }
        rawData_ = raw_.data();
        rawSize_ = size_t(got);
        return true;
    }
}

bool SavedScanInput::startDecoding() {
    zstd_ = ZSTD_createDCtx();
    if (!zstd_) {
        problem_ = "not enough memory to decompress";
        return false;
    }
    decoded_.resize(ZSTD_DStreamOutSize() > kChunkBytes ? ZSTD_DStreamOutSize() : kChunkBytes);
    return true;
}

bool SavedScanInput::next(const char*& data, size_t& size) {
    if (!opened_ || !problem_.empty()) return false;
    if (firstRead_) {
        firstRead_ = false;
        if (!nextRaw()) return false;
        // The magic may straddle two reads only for a tiny pipe write; a
        // file or a pipe delivers at least four bytes first in practice,
        // and a shorter text is no zstd frame anyway.
        if (rawSize_ >= sizeof kZstdMagic && std::memcmp(rawData_, kZstdMagic, sizeof kZstdMagic) == 0 &&
            !startDecoding())
            return false;
    } else if (!zstd_ && !nextRaw()) {
        return false;
    }
    if (!zstd_) {
        data = rawData_;
        size = rawSize_;
        rawSize_ = 0;
        return true;
    }
    // Decompresses until some output comes, or the input ends.
    for (;;) {
        // A full output buffer may leave decoded bytes inside the decoder.
        if (rawSize_ == 0 && !outputPending_ && !nextRaw()) {
            if (!problem_.empty()) return false;
            if (frameOpen_) problem_ = "the compressed text ends in the middle of a frame";
            return false;
        }
        ZSTD_inBuffer in{rawData_, rawSize_, 0};
        ZSTD_outBuffer out{decoded_.data(), decoded_.size(), 0};
        const size_t result = ZSTD_decompressStream(zstd_, &out, &in);
        if (ZSTD_isError(result)) {
            problem_ = std::string("cannot decompress: ") + ZSTD_getErrorName(result);
            return false;
        }
        frameOpen_ = result != 0;
        outputPending_ = out.pos == out.size;
        rawData_ += in.pos;
        rawSize_ -= in.pos;
        if (out.pos > 0) {
            data = decoded_.data();
            size = out.pos;
            return true;
        }
    }
}
