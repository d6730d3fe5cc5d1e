// TitleText: the words of the window title and of the progress line: which
// folder the camera is in, and how far a long read has come.
#pragma once

#include <string>

#include "scan/ScanProgress.h"

// How long a first frame or the scan may take before it is announced, ms:
// anything shorter would only flicker in the title.
constexpr unsigned kAnnounceAfterMs = 500;

// "reading: 1,234 folders, 56,789 entries, 12,345 entries/s".
std::string progressText(const ScanProgress& progress);
// Whether the scan is still running and has run long enough to be announced.
bool progressWorthShowing(const ScanProgress& progress);
// "Kelvane", "Kelvane - FOLDER", "Kelvane - FOLDER - PROGRESS",
// "Kelvane - PROGRESS" (an empty folder or progress is left out); with
// helpHint, " - H for help" after all of them, so the title still starts
// as it did.
std::string titleText(const std::string& folder, const std::string& progress, bool helpHint = false);
