// ChunkedStore: an append-only array of plain values kept in fixed-size
// chunks mapped straight from the system, for the large temporary lists a
// bulk build of the index goes through. Growing never copies what is there
// (no moment with the old and the new block both held), and chunks can be
// given back to the system from the end while the rest is still read, so
// the list can be drained into its final home with little more than one
// copy of it in memory at any time.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

template <typename T>
class ChunkedStore {
    static_assert(std::is_trivially_copyable_v<T>, "values are copied as bytes");

public:
    // Big enough that the chunk list stays short, small enough that the
    // last chunk's unused part is nothing beside the whole.
    static constexpr size_t kChunkBytes = size_t(4) << 20;
    static constexpr size_t kPerChunk = kChunkBytes / sizeof(T);
    // The system's large page on x86-64 and arm64 with 4 KiB pages.
    static constexpr size_t kHugePageBytes = size_t(2) << 20;

    ChunkedStore() = default;
    ChunkedStore(const ChunkedStore&) = delete;
    ChunkedStore& operator=(const ChunkedStore&) = delete;
    ~ChunkedStore() { releaseFrom(0); }

    size_t size() const { return size_; }

    // Appends `count` values; throws std::bad_alloc when a chunk cannot be
    // mapped (what was appended before stays).
    void append(const T* values, size_t count) {
        while (count > 0) {
            const size_t at = size_ % kPerChunk;
            if (at == 0 && size_ / kPerChunk == chunks_.size()) addChunk();
            const size_t n = count < kPerChunk - at ? count : kPerChunk - at;
            std::memcpy(chunks_[size_ / kPerChunk] + at, values, n * sizeof(T));
            values += n;
            count -= n;
            size_ += n;
        }
    }
    void push_back(const T& value) { append(&value, 1); }

    const T& operator[](size_t i) const { return chunks_[i / kPerChunk][i % kPerChunk]; }

    // Calls f(values, n) for the runs of `count` values from `first` on,
    // each run within one chunk.
    template <typename F>
    void forEachRun(size_t first, size_t count, F f) const {
        while (count > 0) {
            const size_t at = first % kPerChunk;
            const size_t n = count < kPerChunk - at ? count : kPerChunk - at;
            f(chunks_[first / kPerChunk] + at, n);
            first += n;
            count -= n;
        }
    }

    // Gives back every chunk that holds only values at `first` or later;
    // those values must not be read again, and nothing more may be
    // appended (the size stays as it was).
    void releaseFrom(size_t first) {
        const size_t keep = (first + kPerChunk - 1) / kPerChunk;
        while (chunks_.size() > keep) {
            ::munmap(chunks_.back(), kChunkBytes);
            chunks_.pop_back();
        }
    }

private:
    void addChunk() {
        // May throw before anything is mapped, so no chunk is ever lost.
        if (chunks_.size() == chunks_.capacity()) chunks_.reserve(2 * chunks_.size() + 8);
        // Mapped a huge page larger, then trimmed to a huge page's bound, so
        // the system can back it with few large pages: a page fault for
        // every 4 KiB filled would cost more than the filling.
        const size_t mapped = kChunkBytes + kHugePageBytes;
        void* region = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (region == MAP_FAILED) throw std::bad_alloc();
        char* const base = static_cast<char*>(region);
        const size_t misaligned = reinterpret_cast<uintptr_t>(base) % kHugePageBytes;
        char* const aligned = misaligned ? base + (kHugePageBytes - misaligned) : base;
        if (aligned > base) ::munmap(base, size_t(aligned - base));
        char* const chunkEnd = aligned + kChunkBytes;
        if (base + mapped > chunkEnd) ::munmap(chunkEnd, size_t(base + mapped - chunkEnd));
        ::madvise(aligned, kChunkBytes, MADV_HUGEPAGE);
        chunks_.push_back(reinterpret_cast<T*>(aligned));
    }

    std::vector<T*> chunks_;
    size_t size_ = 0;
};
