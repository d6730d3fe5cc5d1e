// Buffered writing of a saved scan, through zstd's streaming compressor for
// a ".zst" name.
#include "saved/SavedScanOutput.h"

#include <fcntl.h>
#include <unistd.h>
#include <zstd.h>

#include <cerrno>
#include <cstring>

namespace {

// zstd's default level: several times smaller than the text, and faster than
// the scan that produces it.
const int kZstdLevel = 3;

bool endsWith(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

}  // namespace

SavedScanOutput::~SavedScanOutput() {
    if (ownsFd_ && fd_ >= 0) ::close(fd_);
    if (zstd_) ZSTD_freeCCtx(zstd_);
}

bool SavedScanOutput::open(const std::string& path) {
    if (path == "-") {
        fd_ = STDOUT_FILENO;
    } else {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            problem_ = std::string("cannot create ") + path + ": " + std::strerror(errno);
            return false;
        }
        ownsFd_ = true;
    }
    if (endsWith(path, ".zst")) {
        zstd_ = ZSTD_createCCtx();
        if (!zstd_) {
            problem_ = "not enough memory to compress";
            return false;
        }
        ZSTD_CCtx_setParameter(zstd_, ZSTD_c_compressionLevel, kZstdLevel);
        compressed_.resize(ZSTD_CStreamOutSize());
    }
    buffer_.resize(kBufferBytes);
    return true;
}

void SavedScanOutput::writeRaw(const char* data, size_t size) {
    while (size > 0 && problem_.empty()) {
        const ssize_t done = ::write(fd_, data, size);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            problem_ = std::string("cannot write: ") + std::strerror(done < 0 ? errno : EIO);
            return;
        }
        data += done;
        size -= size_t(done);
    }
}

void SavedScanOutput::flush() {
    if (used_ == 0 || !problem_.empty()) {
        used_ = 0;
        return;
    }
    if (!zstd_) {
        writeRaw(buffer_.data(), used_);
        used_ = 0;
        return;
    }
    ZSTD_inBuffer in{buffer_.data(), used_, 0};
    while (in.pos < in.size && problem_.empty()) {
        ZSTD_outBuffer out{compressed_.data(), compressed_.size(), 0};
        const size_t result = ZSTD_compressStream2(zstd_, &out, &in, ZSTD_e_continue);
        if (ZSTD_isError(result)) {
            problem_ = std::string("cannot compress: ") + ZSTD_getErrorName(result);
            break;
        }
        writeRaw(compressed_.data(), out.pos);
    }
    used_ = 0;
}

void SavedScanOutput::write(const char* data, size_t size) {
    while (size > 0 && fd_ >= 0) {
        if (used_ == buffer_.size()) flush();
        const size_t room = buffer_.size() - used_;
        const size_t n = size < room ? size : room;
        std::memcpy(buffer_.data() + used_, data, n);
        used_ += n;
        data += n;
        size -= n;
    }
}

bool SavedScanOutput::finish() {
    if (fd_ < 0) return false;
    flush();
    if (zstd_) {
        ZSTD_inBuffer in{nullptr, 0, 0};
        size_t left = 1;
        while (left != 0 && problem_.empty()) {
            ZSTD_outBuffer out{compressed_.data(), compressed_.size(), 0};
            left = ZSTD_compressStream2(zstd_, &out, &in, ZSTD_e_end);
            if (ZSTD_isError(left)) {
                problem_ = std::string("cannot compress: ") + ZSTD_getErrorName(left);
                break;
            }
            writeRaw(compressed_.data(), out.pos);
        }
    }
    if (ownsFd_) {
        if (::close(fd_) != 0 && problem_.empty()) problem_ = std::string("cannot write: ") + std::strerror(errno);
        ownsFd_ = false;
    }
    fd_ = -1;
    return problem_.empty();
}
