// DisplayFlags: the display toggles, a value the application owns. The
// start-up sequence sets their first values; afterwards only the controls
// flip them, each when its key is released (the search prompt opens and
// closes on typed keys).
#pragma once

struct DisplayFlags {
    bool mouseLook = false;      // M: mouse turns the camera, buttons move it
    bool showFps = true;         // F: overlay shows the frame rate
    bool showCameraInfo = true;  // I: overlay shows camera matrix and folder
    bool portalStencil = true;   // B: floor drawn with openings cut out
    bool showHelp = false;       // F1 or H: overlay lists every key
    bool showNames = false;      // N: folder and file names in the scene
    bool sizeMode = false;       // Z: block size and opening colour follow bytes
    bool sizeLayout = false;     // L: each floor a treemap of its entries by bytes
    bool diskUsage = false;      // K: sizes are disk usage (allocated blocks), not apparent sizes
    bool searchPrompt = false;   // /: the search prompt is open and takes the keys
    bool trashQuestion = false;  // Delete: the trash question is open and takes the keys
    bool fullScreen = false;     // F11: the window covers the screen (the frame loop follows it)
    bool showInfoLine = false;   // overlay line for what the crosshair points at (with the crosshair)
};
