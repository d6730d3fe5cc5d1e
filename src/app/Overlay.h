// Overlay: the text drawn over the 3D view at the end of a frame: the frame
// rate, the camera matrix and the folder of the room that holds the camera,
// and on request the key help, the search prompt, the size legend, the
// crosshair and the speed mode's line.
#pragma once

#include <string>
#include <vector>

#include "app/SearchListLine.h"
#include "app/SearchRow.h"
#include "geometry/ScreenRect.h"

struct AppObjects;
struct DisplayFlags;
class Camera;
class RoomTree;

// The camera matrix the overlay prints, column-major: the camera's pose,
// its eye in the world's frame (the pose as it is while the scene's frame
// is the world's).
void shownCameraMatrix(const Camera& camera, const RoomTree& rooms, float out[16]);

// Draws what showCameraInfo, showFps and the reach keys ask for, and the
// help, the search prompt and the size legend while they are on; frameMs in
// milliseconds.
void drawOverlay(AppObjects& objects, unsigned frameMs);

// The search list's columns for one match: its name (a folder's ending
// with "/"), its size, and the folder holding it ("./" for the root).
SearchListLine searchListLine(const SearchRow& row);

// What the crosshair points at, as the info line says it ("" for nothing).
std::string crosshairInfo(const AppObjects& objects);

// Whether any part of the overlay is on: without, nothing of it is drawn.
bool overlayWanted(const DisplayFlags& flags);

// The window-pixel rectangles (x right, y up) the overlay's text lines, the
// help's backing and the legends will take when drawOverlay runs for the
// same state: the names in the scene keep off them. The frame rate line is
// taken at its widest. Needs no GL; empty when no overlay is drawn.
std::vector<ScreenRect> overlayTextAreas(AppObjects& objects);
// The scan's progress line ("reading: N folders, M entries, R entries/s")
// at the overlay's y (800 x 600 units, 0 at the bottom), while the scan has
// run longer than the announcement delay; nothing otherwise. For a mode
// that shows what the crosshair points at: the plain overlay never calls
// it, so without that mode the picture stays as it was. Call it inside
// drawOverlay's projection.
void drawScanProgressLine(AppObjects& objects, float y);
