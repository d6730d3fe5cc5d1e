// ScanPacer: the scan's share of the processor from what the frames show.
#include "app/ScanPacer.h"

#include <utility>

// Counts quiet frames and calls apply_ only when the wanted pace changes or the last call reached
// no scan.
ScanPacer::ScanPacer(std::function<bool(ScanPace)> apply) : apply_(std::move(apply)) {}

void ScanPacer::afterFrame(bool personActive, bool waitingOnTotals) {
    // The count stops at kQuietFrames, so it never overflows; one active frame resets it.
    quietFrames_ = personActive ? 0 : quietFrames_ < kQuietFrames ? quietFrames_ + 1 : kQuietFrames;
    waitingOnTotals_ = waitingOnTotals;
    const ScanPace wanted = pace();
    if (applied_ && wanted == appliedPace_) return;
    applied_ = apply_(wanted);
    appliedPace_ = wanted;
}

ScanPace ScanPacer::pace() const {
    return quietFrames_ >= kQuietFrames || waitingOnTotals_ ? ScanPace::Fair : ScanPace::Background;
}
