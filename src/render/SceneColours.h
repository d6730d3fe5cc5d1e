// SceneColours: the colour table the viewer's scene is made with, one RGB
// triple per colour index. The tests and the benchmark build their scenes
// from the same table, so they draw in the viewer's colours.
#pragma once

#include <cstdint>

constexpr int kSceneColourCount = 3;  // room surfaces, file blocks, overlay text

// RGB, 0 to 1; index 0 room surfaces (dark blue), 1 file blocks (teal),
// 2 overlay text (white).
constexpr float kSceneColours[3 * kSceneColourCount] = {
    0.0f, 0.0f, 0.7f, 0.0f, 0.7f, 0.7f, 1.0f, 1.0f, 1.0f,
};

// Indices into the table.
constexpr uint16_t kRoomColour = 0;   // walls and floors
constexpr uint16_t kBlockColour = 1;  // file blocks
constexpr uint16_t kTextColour = 2;   // the overlay's text
