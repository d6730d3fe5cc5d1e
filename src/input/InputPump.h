// InputPump: one frame's events from the platform's pump into an
// InputState, then the frame's snapshot, and the cursor held on its
// recentring point under mouse look.
#pragma once

#include "input/InputState.h"

// Pumps the window system's events into `input` (platform/MessagePump.h),
// polls the snapshot and puts the cursor back on the recentring point when
// it left it. 0: keep running; 2: a quit or a close of the window came (or
// the quit flag is set). Never waits.
int pumpInput(InputState& input);
