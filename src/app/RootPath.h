// RootPath: which folder the root room shows. A folder named on the command
// line wins; else the first line of "Path.cfg" in the working folder; else
// the working folder itself.
#pragma once

#include <string>

// First line of "Path.cfg" in the working folder, at most 255 characters, a
// trailing carriage return removed; "./" when the file cannot be opened or
// its first line is empty.
void readRootPath(char rootPath[256]);

// A root folder named on the command line, used instead of "Path.cfg"; a
// missing trailing "/" is added. Any length: unlike the file's line, it is
// not cut. An empty name goes back to the file. Always true.
bool setRootFolder(const std::string& folder);

// The folder the root room shows: the command line's when one was given,
// else what readRootPath reads.
std::string rootFolder();
