// DirEntryArray: the entries one listing returns, in the system's order.
#pragma once

#include <vector>

#include "folders/DirEntry.h"

using DirEntryArray = std::vector<DirEntry>;
