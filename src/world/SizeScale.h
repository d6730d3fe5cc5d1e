// SizeScale: the size layout's colours for folders, made for the tree at
// hand. A log scale anchored at the tree's largest folder: the top step
// holds folders within a factor of 4 of the largest, each step below holds
// the next factor of 4 down, and the bottom step everything smaller.
// Steps run along a colour ramp whose lightness rises with size, so the
// order of colours reads as the order of sizes (navy, violet, magenta,
// red, orange, amber, gold, yellow). Folders whose totals are not counted
// yet get a grey outside the ramp.
//
// Why 8 steps a factor of 4 apart: the question is where the space goes,
// so the largest folders must fall in different steps when they differ
// a few times (4.3 GiB and 366 MiB are neighbouring steps), while the
// bottom step takes everything up to 1/4^7 = 1/16,384 of the largest, too
// little of the tree to matter for that question. Eight
// colours are about as many as a legend lets the eye match.
#pragma once

#include <cstdint>
#include <string>

class SizeScale {
public:
    static constexpr int kStepCount = 8;
    // Each step spans a factor of 2^kStepFactorLog2 = 4 in bytes.
    static constexpr int kStepFactorLog2 = 2;

    // largest: the bytes of the largest folder the scale tells apart, the
    // anchor of the top step (the caller chooses: a root's total holds every
    // folder below it). Folders larger still count as the top step.
    explicit SizeScale(uint64_t largest);

    uint64_t largest() const { return largest_; }
    // 0 (smallest) .. kStepCount - 1 (within a factor 4 of the largest):
    // the highest step whose floor the bytes exceed. 0 bytes are step 0.
    int step(uint64_t bytes) const;
    // The bytes a folder must exceed to be in `step` (clamped into range):
    // largest / 4^(kStepCount - step) rounded down, and 0 for step 0.
    uint64_t stepFloor(int step) const;
    // The legend's words for a step (clamped into range): "> 268.8 MiB" for
    // the steps with a floor, "<= 256.0 KiB" for the bottom one.
    std::string legend(int step) const;

    // RGB 0..1 of a step (clamped into range); lightness rises with the step.
    static const float* colour(int step);
    // RGB 0..1 and legend words of a folder whose totals are not counted yet.
    static const float* uncountedColour();
    static const char* uncountedLegend();

private:
    uint64_t largest_;
    uint64_t floors_[kStepCount];  // floors_[0] = 0; rising with the step
};
