// The quit benchmark with real input: the viewer in a window on a private
// Xvfb, ended by Esc, Ctrl+Q (XTest key events), the window manager's close
// request or SIGTERM while it is busy reading, timed from the input to the
// process's end.
#pragma once

#include <string>

// Three moments of long reading, each ended every way REPS times:
//   (a) the first --draw-all frame of LARGE (its title says "reading:"),
//   (b) a --draw-all first frame while it lists BIG/x/y/z/big (a folder of
//       a million empty files, made there when its stamp file is missing,
//       and which the process has open),
//   (c) the background scan's worker in that folder (BIG without
//       --draw-all: the first frame ends above it).
// Prints one table row per moment and way: min, median and max of the
// milliseconds from the input to the process's end, the same of the
// processor time the process spent in them (which the machine's load does
// not stretch), and the exit codes seen.
int benchQuitKeys(const std::string& viewer, const std::string& large, const std::string& big, int reps);
