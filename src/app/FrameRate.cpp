// FrameRate: the mean of back-to-back frames, taken at most twice a second.
#include "app/FrameRate.h"

void FrameRate::frameDrawn(uint32_t frameMs, uint32_t now) {
    sumMs_ += frameMs;
    ++frames_;
    // Unsigned: right across the clock's wrap.
    if (shown_ && now - shownAt_ < kShownForMs) return;
    shownMs_ = uint32_t((sumMs_ + frames_ / 2) / frames_);
    shownAt_ = now;
    shown_ = true;
    sumMs_ = 0;
    frames_ = 0;
}
