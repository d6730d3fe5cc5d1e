// FrameRate: the figure behind the overlay's frame-rate text. Only frames
// drawn right after the one before count (a frame after a rest says nothing
// of the rate), and the figure changes at most twice a second, to the mean
// of the frames counted since it last changed, so that it can be read.
#pragma once

#include <cstdint>

class FrameRate {
public:
    // Between two changes of the figure, ms.
    static constexpr uint32_t kShownForMs = 500;

    // A frame drawn right after the one before, taking frameMs; now is the
    // frame clock's reading, ms. The first frame's time is shown at once.
    void frameDrawn(uint32_t frameMs, uint32_t now);
    // The mean frame time shown, whole ms (0 for frames under half a
    // millisecond, and before the first frame).
    uint32_t shownMs() const { return shownMs_; }

private:
    bool shown_ = false;    // a figure has been taken
    uint32_t shownMs_ = 0;  // the figure shown
    uint32_t shownAt_ = 0;  // when it was taken, ms
    uint64_t sumMs_ = 0;    // frames counted since then, and their time
    uint32_t frames_ = 0;
};
