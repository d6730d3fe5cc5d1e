// Application: the command line, start-up and the frame loop. The root
// folder they open is chosen in app/RootPath.h.
#pragma once

#include <cstdint>
#include <string>

#include "gl/ViewConstants.h"
#include "render/DisplayOptions.h"

class GlWindow;
class TreeIndex;
// The command-line front: options for users, then runApplicationWith. With no
// arguments it is exactly runApplicationWith(RunOptions(), window). The
// window is the caller's, and stays made after the return (the last frame
// still in its back buffer) until the caller destroys it.
int runKelvane(int argc, char** argv, GlWindow& window);

// Whether a FOLDER named on the command line can be the root: not empty,
// and a folder (a link to one counts). Otherwise problem says why.
bool checkRootFolderArgument(const char* folder, std::string& problem);

// The frame loop's options beyond the plain viewer.
struct RunOptions {
    std::string screenshotPath;  // empty: run until closed; else draw and save
    int frames = 2;              // frames drawn before the screenshot is taken
    bool drawAll = false;        // every room each frame, the whole tree read at start
    std::string gotoFolder;      // start in this folder's room (below the root)
    bool keepInside = false;     // the move keys never take the eye out of the rooms
    bool sizeLayout = false;     // start with each floor a treemap of its entries by bytes
    bool oneFileSystem = false;  // rooms and the scan stay on the root's file system
    int width = 0;               // the window's (and the screenshot's) size, pixels; 0: as remembered
    int height = 0;
    bool fullScreen = false;               // start full screen (F11 toggles)
    bool diskUsage = false;                // start with sizes as disk usage, not apparent sizes
    bool noSettings = false;               // neither read nor write the settings file
    std::string rootFolder;                // FOLDER as named (or the saved scan's root); empty: Path.cfg's
    const TreeIndex* savedScan = nullptr;  // a saved scan to show instead of the disk; not owned
    int64_t savedTimestamp = 0;            // when it was written (0: not said)
};

// 1 when start-up fails, 0 when the frame loop ends. With a screenshot path
// it draws `frames` frames, saves the last one (overlay included, before its
// swap) as PNG and returns 0, or 1 when the file cannot be written or the run
// is stopped first. The viewer's window is made in `window`, which must
// outlive the run.
int runApplicationWith(const RunOptions& options, GlWindow& window);

struct AppObjects;
struct DisplayFlags;
class GlState;

// Reads the back buffer of the context `gl` caches and writes it as PNG. On
// failure problem holds the one-line reason (the file could not be written,
// or there was not enough memory for the picture).
bool saveScreenshot(GlState& gl, const std::string& path, std::string& problem);

// Milliseconds since lastTick on the wrapping 32-bit clock; lastTick takes
// the new reading.
uint32_t advanceFrameClock(uint32_t& lastTick, uint32_t now);

// The GL state set once before the first frame, through the context's
// cache, which forgets first what it knew.
void setFixedGlState(GlState& gl);

// Puts the camera just under the top of the room of the folder `relative`
// below the root, looking down, building the rooms on the way. False when
// no such folder is below the root (or memory ran out for the camera).
bool placeCameraInFolder(AppObjects& objects, const std::string& relative);
// Puts the camera at rest in the room of the folder `relative` (built on
// the way), looking at the block of its file `name` from where the block
// fills a good part of the view, the crosshair on it (shown) and the block
// marked until the next search or Esc. False when there is no such folder
// or file.
bool placeCameraAtFile(AppObjects& objects, const std::string& relative, const std::string& name);

// Before a frame's drawing: the rooms take the layout the size-layout
// toggle asks for and the size measure the disk-usage toggle asks for,
// and take in the scan's totals a few rooms a frame
// (RoomTree::setLayout, relayOutSome); the camera and the reach keys'
// positions move so that the eye keeps its place in its room.
void followLayout(AppObjects& objects);

// Before a frame's drawing: the scene's frame follows the eye into deep
// rooms and back (Scene::followEye), and the camera and the reach keys'
// positions move with it.
void followEyeWithFrame(AppObjects& objects);

// One frame up to the swap: the view fitted to the window's size, clear,
// clock, typed keys, controls, world, overlay. False when the controls end
// the loop (nothing is drawn then).
bool renderFrame(AppObjects& objects, uint32_t& lastTick);
// The toggles the frame's drawing follows, as it takes them.
DisplayOptions displayOptionsOf(const DisplayFlags& flags);
