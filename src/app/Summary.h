// Summary: `kelvane --summary`, the tree's totals and its largest folders
// printed like a disk-usage tool, from the same scan the viewer runs in the
// background, with no window.
#pragma once

#include <cstdio>
#include <string>

#include "app/ScanNotes.h"
#include "app/SummaryOptions.h"

class TreeIndex;

// Scans the tree below rootPath (a folder path ending with "/") on
// `threads` threads and prints the summary to out. 0 when the whole tree
// was read and printed; 1 when the output failed or folders failed to read
// for a reason other than permission (said on standard error); 128 plus
// the signal's number when a quit signal stopped the scan (nothing printed).
int printSummary(const std::string& rootPath, int threads, FILE* out, const SummaryOptions& options = SummaryOptions());
// The same from an index already read whole (a saved scan, or the scan
// above with what its rules skipped in `notes`); 0, or 1 when the output
// failed.
int printIndexSummary(const TreeIndex& index, const std::string& rootPath, FILE* out,
                      const SummaryOptions& options = SummaryOptions(), const ScanNotes& notes = ScanNotes());
