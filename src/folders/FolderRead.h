// FolderRead: the one per-folder read that both the viewer's listing and the
// background scan use, so the two cannot disagree about what a folder holds.
#pragma once

#include <string>

#include "folders/ListedEntry.h"

// Receives each entry of the folder; context is passed through unchanged.
using ListedEntrySink = void (*)(void* context, const ListedEntry& entry);

// Reads the open folder fd (from its current offset) and hands every entry
// whose name begins with prefix, "." and ".." left out, to sink in the
// system's order. A subfolder known from the entry's type costs no metadata
// call; every other entry gets one (links not followed). An entry that
// vanished before its metadata was read is left out; one whose metadata
// cannot be read is a file of size 0. A read error ends the listing with
// what was read so far. The descriptor is not closed.
void readOpenFolder(int fd, const std::string& prefix, ListedEntrySink sink, void* context);
