// Summary: `kelvane --summary`, the tree's totals and its largest folders
// printed like a disk-usage tool, from the same scan the viewer runs in the
// background, with no window.
#pragma once

#include <cstdio>
#include <string>

#include "folders/SizeMeasure.h"

// How many of the largest folders the summary lists.
constexpr size_t kSummaryFolders = 20;

// Scans the tree below rootPath (a folder path ending with "/") on
// `threads` threads and prints the summary to out, sizes by `measure`. 0
// when the whole tree was read, 1 when the scan was stopped (a quit) or the
// output failed.
int printSummary(const std::string& rootPath, int threads, FILE* out, SizeMeasure measure = SizeMeasure::Apparent);
