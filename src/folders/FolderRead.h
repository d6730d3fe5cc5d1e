// FolderRead: the one per-folder read that both the viewer's listing and the
// background scan use, so the two cannot disagree about what a folder holds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "folders/ListedEntry.h"

// Receives each entry of the folder; context is passed through unchanged.
using ListedEntrySink = void (*)(void* context, const ListedEntry& entry);

// Asked now and then during a read whether to give it up (a quit, a scan
// being stopped); an empty one never stops a read.
using ReadStopCheck = std::function<bool()>;

// st_blocks counts 512-byte units on Linux, whatever the file system's own
// block size, so disk usage is st_blocks times this (as du counts it).
constexpr uint64_t kStatBlockBytes = 512;

// Entries read between two looks at the stop check: a folder of a million
// entries is given up within a few milliseconds of reading, and one look
// costs nothing next to that many metadata calls.
constexpr unsigned kEntriesPerStopCheck = 1024;

// Reads the open folder fd (from its current offset) and hands every entry
// whose name begins with prefix, "." and ".." left out, to sink in the
// system's order. A subfolder known from the entry's type costs no metadata
// call; every other entry gets one (links not followed). An entry that
// vanished before its metadata was read is left out; one whose metadata
// cannot be read is a file of size 0. A read error ends the listing with
// what was read so far. The descriptor is not closed.
// False when `stop` ended the read part-way (the sink then had only some
// of the entries); true otherwise. `stop` is asked every
// kEntriesPerStopCheck entries ("." and ".." not counted), never for a
// smaller folder.
bool readOpenFolder(int fd, const std::string& prefix, ListedEntrySink sink, void* context,
                    const ReadStopCheck& stop = ReadStopCheck());
