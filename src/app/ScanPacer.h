// ScanPacer: decides, frame by frame, how the background scan shares the
// processor. In the background it takes only what nothing else wants, so a
// frame never waits for it; but on a busy machine that can be nothing for
// many seconds. It gets a fair share while the person waits on its totals
// (a search typed, the size mode, the size layout, the info line) and once
// the frame loop has rested (the frames leave the processor free) until
// the person next moves or types. The scan hears of a change only.
#pragma once

#include <functional>

#include "scan/ScanPace.h"

class ScanPacer {
public:
    // apply sets the scan's pace and says whether there was a scan to set
    // (none yet: it is asked again after the next frame).
    explicit ScanPacer(std::function<bool(ScanPace)> apply);

    // After each frame: whether the person moved, typed or held a key or a
    // button in it (an event came, or a flight goes on), and whether what
    // the view shows waits on the scan's totals.
    void afterFrame(bool personActive, bool waitingOnTotals);
    // The frame loop starts to rest.
    void resting();

    ScanPace pace() const { return wanted(); }

private:
    ScanPace wanted() const;
    void follow();

    std::function<bool(ScanPace)> apply_;
    bool applied_ = false;  // applying the pace below reached a scan
    ScanPace appliedPace_ = ScanPace::Background;
    bool restedSinceActive_ = false;
    bool waitingOnTotals_ = false;
};
