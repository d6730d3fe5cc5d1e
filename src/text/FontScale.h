// FontScale: how many screen pixels each pixel of the bitmap font takes in
// the overlay of a window of a given size. The font was drawn for 640 x 480;
// a larger window repeats each glyph pixel a whole number of times, so the
// letters stay sharp and read about as large, relative to the window, as
// they do at 640 x 480. Labels that keep clear of the overlay read the same
// factor to know how much room its lines take.
#pragma once

// The largest whole factor by which both sides of 640 x 480 fit into
// width x height, at least 1: 1 up to 1279 x 959, 2 at 1920 x 1080, 3 at
// 2560 x 1440.
int fontScaleFor(int width, int height);
