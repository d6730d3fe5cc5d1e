// ViewConstants: the window and projection the picture is drawn with,
// shared by the window's view (gl/WindowView), the frame (render/) and the
// application. Changing one changes what a person sees; the tests pin most
// of them.
#pragma once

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
