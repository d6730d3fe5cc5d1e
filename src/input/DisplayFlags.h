// DisplayFlags: the four process-wide display toggles. The start-up sequence
// sets their first values; afterwards only the controls flip them, each when
// its key is released.
#pragma once

struct DisplayFlags {
    bool mouseLook = false;      // M: mouse turns the camera, buttons move it
    bool showFps = true;         // F: overlay shows the frame rate
    bool showCameraInfo = true;  // I: overlay shows camera matrix and folder
    bool portalStencil = true;   // B: floor drawn with openings cut out
};

extern DisplayFlags displayFlags;
