// Tunables: the overlay's layout, used in more than one place, each with
// why it has its value. The window and projection are in
// gl/ViewConstants.h, the colour table in render/SceneColours.h.
#pragma once

#include <cstdint>

// The overlay is laid out on an 800 x 600 orthographic area over the view,
// so its positions scale by 0.8 while the glyphs keep their pixel size.
constexpr float kOverlayWidth = 800.0f;
constexpr float kOverlayHeight = 600.0f;
constexpr float kOverlayLeft = 10.0f;        // left edge of every overlay line
constexpr float kCameraInfoTop = 480.0f;     // the heading and the matrix's first row
constexpr float kCameraMatrixLeft = 170.0f;  // the matrix rows, right of the heading
constexpr float kOverlayLineStep = 20.0f;    // between matrix rows
constexpr float kFolderLine = 580.0f;        // the current folder, at the top
constexpr float kFpsLine = 30.0f;            // the frame rate, at the bottom
constexpr float kSpeedLine = 50.0f;          // the speed mode (V), just over the frame rate
constexpr float kCrosshairArm = 10.0f;       // the crosshair's half length (X): 8 pixels at 640 x 480
