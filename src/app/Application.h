// Application: start-up, the frame loop and "Path.cfg".
#pragma once

#include <cstddef>

// The command-line front: options for users, then runApplication. With no
// arguments it is exactly runApplication().
int runKelvane(int argc, char** argv);

// 1 when start-up fails, 0 when the frame loop ends.
int runApplication();

// First line of "Path.cfg" in the working folder, at most 255 characters, a
// trailing carriage return removed; "./" when the file cannot be opened or
// its first line is empty.
void readRootPath(char rootPath[256]);
