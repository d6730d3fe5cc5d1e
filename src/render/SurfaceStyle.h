// SurfaceStyle: how one kind of surface is drawn.
#pragma once

#include <cstdint>

struct SurfaceStyle {
    uint32_t displayList = 0;  // GL display list called for one surface
    uint32_t texture = 0;      // GL texture bound first
    uint16_t colourIndex = 0;  // into the Scene's colour table
};
