// BuildPaths: where the tests find the checkout (its assets, dist files)
// and the viewer binary they test. Only BuildPaths.cpp is compiled with the
// build's own paths, so every other test file compiles the same in any
// clone and a compiler cache serves it there.
#pragma once

#include <string>

// The checkout's top folder, without a trailing "/".
const std::string& sourceDir();
// The built viewer's path.
const std::string& viewerBinary();
