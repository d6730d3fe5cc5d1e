// RootPath: which folder the root room shows. A folder named on the command
// line wins; else the first line of "Path.cfg" in the working folder; else
// the working folder itself.
#pragma once

#include <string>

// First line of "Path.cfg" in the working folder, at most 255 characters, a
// trailing carriage return removed; "./" when the file cannot be opened or
// its first line is empty.
void readRootPath(char rootPath[256]);

// The folder the root room shows: `folder`, as named on the command line,
// with a missing trailing "/" added (any length: unlike the file's line, it
// is not cut); when it is empty, what readRootPath reads.
std::string rootFolder(const std::string& folder);
