// SavedScanReader: reads a saved scan (the JSON export format that disk
// usage tools write and read, major version 1) into a TreeIndex, streaming:
// the text is never held whole, nesting is followed on an explicit stack
// with a bound, names stay bytes (escapes decoded, invalid UTF-8 kept).
//
// A file lists a folder's entries with each subfolder's whole subtree in
// between; the reader hands them over in that order to a TreeIndexBuilder,
// which gathers each folder's entries until it closes and builds the index
// from those blocks at the end, with about one copy of it in memory.
// A damaged file stops the read with the byte offset (in the text, after
// any decompression) and what was expected there.
#pragma once

#include <cstdint>
#include <string>

#include "saved/SavedScanInfo.h"

class SavedScanInput;
class TreeIndex;

class SavedScanReader {
public:
    // Deeper folders than this are refused: no tool writes them from a real
    // disk (the viewer lists 2048 levels), and a hostile file cannot make
    // the stack of open folders grow without end.
    static constexpr uint32_t kMaxDepth = 4096;

    // Fills a fresh index (only its root, pending) and finishes it. False
    // when the text is damaged or cannot be read; problem() says why, the
    // index is then partly filled and must not be used.
    bool read(SavedScanInput& input, TreeIndex& index);
    const std::string& problem() const { return problem_; }
    const SavedScanInfo& info() const { return info_; }

private:
    std::string problem_;
    SavedScanInfo info_;
};
