// FontScale: the overlay font's whole-number magnification for a window.
#include "text/FontScale.h"

#include <algorithm>

#include "gl/ViewConstants.h"

int fontScaleFor(int width, int height) {
    const int across = width / kWindowWidth;
    const int down = height / kWindowHeight;
    return std::max(1, std::min(across, down));
}
