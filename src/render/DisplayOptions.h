// DisplayOptions: what the person has chosen to see, as the frame needs it.
// The application copies its toggles into one before each frame; drawing
// reads nothing else of the input's state.
#pragma once

#include "folders/SizeMeasure.h"

struct DisplayOptions {
    bool portalStencil = true;                        // floors drawn with the openings cut out
    bool showNames = false;                           // names of openings and near blocks over the rooms
    bool sizeMode = false;                            // block size and opening frames follow bytes
    SizeMeasure sizeMeasure = SizeMeasure::Apparent;  // which bytes: apparent size or disk usage
};
