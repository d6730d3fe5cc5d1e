// Crosshair: the small cross at the middle of the view that shows where G
// flies to, drawn by the overlay.
#pragma once

// In the overlay's 800 x 600 area with its colour already set; all its GL
// calls are in this one function.
void drawCrosshair();
