// RegularFile: opens a data file ("Font.txt", the textures, "Path.cfg") for
// binary reading only when it is a regular file. A FIFO of that name would
// block start-up until some writer appeared, and a device such as /dev/zero
// would never end; both read as a file that cannot be opened.
#pragma once

#include <cstdio>

// A stdio stream in mode "rb", or null when the name cannot be opened or is
// not a regular file (folders, FIFOs, sockets, devices). Never blocks. On
// null, *notRegular (when given) says whether the name was there but no
// regular file; otherwise errno says why the open failed.
std::FILE* openRegularFile(const char* name, bool* notRegular = nullptr);
