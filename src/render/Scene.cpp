// Scene construction.
#include "render/Scene.h"

#include "world/RoomTree.h"

// Builds a scene by copying both styles and colourCount * 3 floats, so a table of 16 colours must
// supply at least 48.
Scene::Scene(GlState& gl, RoomTree& rooms, const float* colours, uint16_t colourCount, const SurfaceStyle& roomStyle,
             const SurfaceStyle& blockStyle)
    : colours_(colours, colours + size_t(colourCount) * 3),
      colourCount_(colourCount),
      roomStyle_(roomStyle),
      blockStyle_(blockStyle),
      gl_(gl),
      rooms_(rooms) {}
