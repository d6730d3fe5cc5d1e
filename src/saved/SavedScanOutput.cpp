// Buffered writing of a saved scan, through zstd's streaming compressor for
// a ".zst" name.
#include "saved/SavedScanOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <cerrno>
#include <cstdio>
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
    if (!temporary_.empty()) ::unlink(temporary_.c_str());  // unfinished: the file named keeps what it held
    if (zstd_) ZSTD_freeCCtx(zstd_);
}

bool SavedScanOutput::openTemporary(const std::string& path, const struct stat* existing) {
    // Beside the file named, so the rename stays on one file system; a
    // hidden name, unique to this process and attempt.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        std::string name = folder;
        name += '.';
        name += base;
        name += ".kelvane-";
        name += std::to_string(::getpid());
        name += '-';
        name += std::to_string(attempt);
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            // A file written again keeps its permissions.
            if (existing) ::fchmod(fd_, existing->st_mode & 07777);
            temporary_ = name;
            return true;
        }
        if (errno != EEXIST) break;
    }
    return false;
}

bool SavedScanOutput::open(const std::string& path) {
    if (path == "-") {
        fd_ = STDOUT_FILENO;
    } else {
        // A regular file (or a new one) is written under a temporary name
        // and renamed over the one named when finished, so a scan stopped
        // or failed half-way never cuts short the saved scan already
        // there. Anything else (a device, a pipe, a link) is written in
        // place, as a shell's redirection would.
        struct stat st {};
        const bool exists = ::lstat(path.c_str(), &st) == 0;
        if (!exists || S_ISREG(st.st_mode)) {
            if (!openTemporary(path, exists ? &st : nullptr)) {
                problem_ = std::string("cannot create ") + path + ": " + std::strerror(errno);
                return false;
            }
            target_ = path;
        } else {
            fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        }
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
    if (!temporary_.empty() && problem_.empty()) {
        if (::rename(temporary_.c_str(), target_.c_str()) != 0)
            problem_ = std::string("cannot replace ") + target_ + ": " + std::strerror(errno);
        else
            temporary_.clear();
    }
    return problem_.empty();
}
