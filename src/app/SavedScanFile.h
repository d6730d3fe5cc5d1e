// SavedScanFile: the command line's and the viewer's use of saved scans:
// one read into an index (-f), and one written from an index or from a
// fresh scan of a folder (-o, and the viewer's save key).
#pragma once

#include <cstdint>
#include <string>

#include "saved/SavedScanInfo.h"

class TreeIndex;

// Reads the saved scan at path ("-" standard input) into a fresh index.
// False with a one-line problem ("byte 120: expected ...") otherwise.
bool loadSavedScan(const std::string& path, TreeIndex& index, SavedScanInfo& info, std::string& problem);

// Writes a finished index as a saved scan at path ("-" standard output;
// zstd for a name ending in ".zst"). False with a one-line problem.
bool saveScanFile(const TreeIndex& index, const std::string& rootName, int64_t timestamp, const std::string& path,
                  std::string& problem);

// The root entry's name for a scan of rootPath (a folder path ending with
// "/"): its absolute path without the final "/" ("/" stays "/").
std::string savedRootName(const std::string& rootPath);

// The viewer's save key: writes the index (null or unfinished: refused) to
// "kelvane-scan-YYYYMMDD-HHMMSS.json.zst" in `folder` (ending with "/"),
// named from `now`. The line the overlay shows: where it went, or why not.
std::string saveScanInFolder(const TreeIndex* index, const std::string& rootName, int64_t timestamp,
                             const std::string& folder, int64_t now);

// `kelvane -o FILE [FOLDER]`: scans rootPath on `threads` threads and
// writes the scan. 0 when written whole; 1 when the file could not be
// written or folders failed to read for a reason other than permission (the
// file is written, those folders marked unreadable); 128 plus the signal's
// number when a quit signal stopped the scan (nothing written). A line on
// stderr says which.
int writeScanOf(const std::string& rootPath, const std::string& path, int threads);
