// ScanPacer: the scan's share of the processor from what the frames show.
#include "app/ScanPacer.h"

#include <utility>

ScanPacer::ScanPacer(std::function<bool(ScanPace)> apply) : apply_(std::move(apply)) {}

void ScanPacer::afterFrame(bool personActive, bool waitingOnTotals) {
    if (personActive) restedSinceActive_ = false;
    waitingOnTotals_ = waitingOnTotals;
    follow();
}

void ScanPacer::resting() {
    restedSinceActive_ = true;
    follow();
}

ScanPace ScanPacer::wanted() const {
    return restedSinceActive_ || waitingOnTotals_ ? ScanPace::Fair : ScanPace::Background;
}

void ScanPacer::follow() {
    const ScanPace pace = wanted();
    if (applied_ && pace == appliedPace_) return;
    applied_ = apply_(pace);
    appliedPace_ = pace;
}
