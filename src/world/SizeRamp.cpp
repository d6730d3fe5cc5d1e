// SizeRamp: the size mode's scale, colour bands and byte wording.
#include "world/SizeRamp.h"

#include <cmath>

namespace {

// Upper bounds (exclusive) of every band but the last: a factor of 16 apart.
const uint64_t kBandLimits[kSizeBandCount - 1] = {
    uint64_t(4) << 10, uint64_t(64) << 10, uint64_t(1) << 20, uint64_t(16) << 20, uint64_t(256) << 20,
};

// From cool to hot: blue, green, yellow-green, yellow, orange, red.
const float kBandColours[kSizeBandCount][3] = {
    {0.25f, 0.55f, 1.0f}, {0.2f, 0.85f, 0.55f}, {0.65f, 0.9f, 0.2f},
    {1.0f, 0.85f, 0.2f},  {1.0f, 0.5f, 0.1f},   {1.0f, 0.15f, 0.15f},
};

const char* const kBandLabels[kSizeBandCount] = {
    "< 4 KiB", "< 64 KiB", "< 1 MiB", "< 16 MiB", "< 256 MiB", ">= 256 MiB",
};

}  // namespace

float blockScaleForBytes(uint64_t bytes) {
    const double log2Size = std::log2(double(bytes) + 1.0);
    const double share = std::fmin(log2Size / kLargestBlockLog2, 1.0);
    return kSmallestBlockScale + (1.0f - kSmallestBlockScale) * float(share);
}

int sizeBand(uint64_t bytes) {
    int band = 0;
    while (band < kSizeBandCount - 1 && bytes >= kBandLimits[band]) ++band;
    return band;
}

const float* sizeBandColour(int band) {
    if (band < 0) band = 0;
    if (band >= kSizeBandCount) band = kSizeBandCount - 1;
    return kBandColours[band];
}

const char* sizeBandLabel(int band) {
    if (band < 0) band = 0;
    if (band >= kSizeBandCount) band = kSizeBandCount - 1;
    return kBandLabels[band];
}
