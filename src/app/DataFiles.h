// DataFiles: where the viewer finds "Font.txt" and the textures. The working
// folder comes first, as users expect of a program started beside its data;
// when a file is not there, the data folder the build or the install put
// beside the executable serves, so kelvane runs from any folder.
#pragma once

#include <string>

// The path to open for a data file: the name itself when the working folder
// has it as a readable regular file, else the first data folder that has
// it so, else the name unchanged (so the open fails the way a missing file
// should, and names the working folder's entry when there is one).
std::string dataFilePath(const char* name);
