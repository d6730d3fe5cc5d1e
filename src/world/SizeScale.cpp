// SizeScale: the steps' floors from the anchor, their colours and words.
#include "world/SizeScale.h"

#include <algorithm>

#include "scan/SizeText.h"

namespace {

// Made in CIELAB: lightness L* from 30 to 90 in even steps, hue turning
// from blue through magenta and red to yellow, each at the most chroma that
// sRGB holds there (up to 95), so neighbours differ by at least 20 in
// Delta E and the lightness alone already orders them.
const float kRamp[SizeScale::kStepCount][3] = {
    {0.01f, 0.27f, 0.56f},  // navy
    {0.52f, 0.13f, 0.79f},  // violet
    {0.83f, 0.01f, 0.58f},  // magenta
    {1.00f, 0.18f, 0.30f},  // red
    {1.00f, 0.44f, 0.03f},  // orange
    {1.00f, 0.61f, 0.00f},  // amber
    {1.00f, 0.75f, 0.19f},  // gold
    {1.00f, 0.89f, 0.17f},  // yellow
};

// A neutral grey of middle lightness: no step of the ramp is this dull.
const float kUncounted[3] = {0.58f, 0.58f, 0.58f};

int clampedStep(int step) { return std::clamp(step, 0, SizeScale::kStepCount - 1); }

}  // namespace

SizeScale::SizeScale(uint64_t largest) : largest_(largest) {
    floors_[0] = 0;
    for (int step = 1; step < kStepCount; ++step) floors_[step] = largest >> (kStepFactorLog2 * (kStepCount - step));
}

int SizeScale::step(uint64_t bytes) const {
    int step = kStepCount - 1;
    while (step > 0 && bytes <= floors_[step]) --step;
    return step;
}

uint64_t SizeScale::stepFloor(int step) const { return floors_[clampedStep(step)]; }

std::string SizeScale::legend(int step) const {
    step = clampedStep(step);
    if (step == 0) return "<= " + humanSize(floors_[1]);
    return "> " + humanSize(floors_[step]);
}

const float* SizeScale::colour(int step) { return kRamp[clampedStep(step)]; }

const float* SizeScale::uncountedColour() { return kUncounted; }

const char* SizeScale::uncountedLegend() { return "not counted yet"; }
