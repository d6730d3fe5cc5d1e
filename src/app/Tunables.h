// Tunables: the numbers the picture is built on, used in more than one
// place, each with why it has its value. Changing one changes what a person
// sees; the tests pin most of them.
#pragma once

#include <cstdint>

// The window's client area, pixels; also the screenshot's size.
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;

// The projection: a square frustum (the 4:3 window stretches it) from the
// near to the far plane, eye units. With the drawn room scaled to
// kDrawnRoomWidth, near clipping falls at a twentieth of the room's width
// and far clipping at fifty widths.
constexpr float kNearPlane = 1.0f;
constexpr float kFarPlane = 1000.0f;
// Linear fog to black over the last tenth of the depth range, so only what
// is about to be clipped fades out.
constexpr float kFogStart = 900.0f;
constexpr float kFogEnd = kFarPlane;
// The room holding the eye is drawn scaled about the eye to this width, so
// the near and far planes and the fog follow the size of the room.
constexpr float kDrawnRoomWidth = 20.0f;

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

// Indices into the scene's colour table (app/SceneColours.h).
constexpr uint16_t kRoomColour = 0;   // walls and floors
constexpr uint16_t kBlockColour = 1;  // file blocks
constexpr uint16_t kTextColour = 2;   // the overlay's text

// Below this fraction of the start room's width the room holding the eye
// becomes the origin of the scene's frame (Scene::followEye). Near 1, floats
// are 1.2e-7 apart: in a room 1/1000 of the 2-unit root wide that is 6e-5
// of its width, under a tenth of a pixel even with the room filling the
// view, so down to there the world's frame draws the same pixels as ever;
// one level further (rooms shrink to 0.13 to 0.4 of their parent) it would
// not be long before walls ran together.
constexpr float kFrameRoomFraction = 1e-3f;

// While the scene's frame is moved, walls are sent only within this many
// drawn-room widths of the eye (20 times the far plane's fifty): a shaft
// 1e-8 wide and 0.2 tall would otherwise reach 1e8 eye units past the far
// plane, and the rasterizer drops triangles reaching that far.
constexpr float kWallReachWidths = 1000.0f;
