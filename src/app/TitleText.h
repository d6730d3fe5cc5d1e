// TitleText: the words of the window title and of the progress line: which
// folder the camera is in, and how far a long read has come.
#pragma once

#include <cstdint>
#include <string>

#include "scan/ScanProgress.h"

// How long a first frame or the scan may take before it is announced, ms:
// anything shorter would only flicker in the title.
constexpr unsigned kAnnounceAfterMs = 500;

// How long the scan may go without getting on before it is said to wait,
// ms: longer than a slow disk's pause, short enough that a person looking
// at "scanning" learns soon why nothing moves.
constexpr uint64_t kScanWaitingAfterMs = 2000;

// "reading: 1,234 folders, 56,789 entries, 12,345 entries/s"; while the
// scan waits (scanWaiting), "reading: 1,234 folders, 56,789 entries,
// waiting", which stays as it is until the scan gets on again; once memory
// ran short, "memory short: the scan stopped at 1,234 folders, 56,789
// entries".
std::string progressText(const ScanProgress& progress);
// Whether the scan runs but has not got on for kScanWaitingAfterMs: the
// processor is busy with other work (the scan runs at a low priority) or
// the disk is slow.
bool scanWaiting(const ScanProgress& progress);
// A line that waits on the scan's totals says how far it is: "scanning"
// or "scan waiting" (stateWords), and "1,234 folders read" (foldersWords).
std::string scanStateWords(const ScanProgress& progress);
std::string foldersReadWords(const ScanProgress& progress);
// Whether the scan is still running and has run long enough to be
// announced, or stopped because memory ran short (said as long as it shows).
bool progressWorthShowing(const ScanProgress& progress);
// "saved scan of 2026-12-17 17:04 UTC" (when it was written), or "saved
// scan" when the file does not say.
std::string savedScanText(int64_t timestamp);
// "Kelvane", "Kelvane - FOLDER", "Kelvane - FOLDER - PROGRESS",
// "Kelvane - PROGRESS" (an empty folder or progress is left out); with
// helpHint, " - H for help" after all of them, so the title still starts
// as it did.
std::string titleText(const std::string& folder, const std::string& progress, bool helpHint = false);
