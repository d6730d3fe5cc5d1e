// ScanPacer: decides, frame by frame, how the background scan shares the
// processor. In the background it takes only what nothing else wants, so a
// frame never waits for it; but on a busy machine that can be nothing for
// many seconds. It gets a fair share while the person waits on its totals
// (a search typed, the size mode, the size layout, the info line) and while
// the frames leave the processor free: after a few frames in a row without
// a key, a button, a mouse move or a flight, until the next one. (Frames
// may still be drawn then, for the scan's own figures.) The scan hears of
// a change only.
#pragma once

#include <functional>

#include "scan/ScanPace.h"

class ScanPacer {
public:
    // Frames in a row without the person's input before the scan gets a
    // fair share: as many as the loop waits before it rests, so a pause
    // between two keys of a typed word leaves the pace as it is.
    static constexpr int kQuietFrames = 4;

    // apply sets the scan's pace and says whether there was a scan to set
    // (none yet: it is asked again after the next frame).
    explicit ScanPacer(std::function<bool(ScanPace)> apply);

    // After each frame: whether the person moved, typed or held a key or a
    // button in it (an event came, or a flight goes on), and whether what
    // the view shows waits on the scan's totals.
    void afterFrame(bool personActive, bool waitingOnTotals);

    ScanPace pace() const;

private:
    std::function<bool(ScanPace)> apply_;
    bool applied_ = false;  // applying appliedPace_ reached a scan
    ScanPace appliedPace_ = ScanPace::Background;
    int quietFrames_ = 0;
    bool waitingOnTotals_ = false;
};
