// Overlay: the text drawn over the 3D view at the end of a frame: the frame
// rate, the camera matrix and the folder of the room that holds the camera,
// and, when turned on, the crosshair and the speed mode's line.
#pragma once

struct AppObjects;

// Draws what showCameraInfo, showFps and the reach keys ask for; frameMs in
// milliseconds.
void drawOverlay(AppObjects& objects, unsigned frameMs);
