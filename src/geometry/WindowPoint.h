// WindowPoint: a point as the rasterizer places it: window position in
// pixels (x right, y up) and window depth (0 at the near plane, 1 at the far).
#pragma once

struct WindowPoint {
    double x = 0.0;
    double y = 0.0;
    double depth = 0.0;
};
