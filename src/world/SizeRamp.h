// SizeRamp: how the size mode shows bytes. A file's block is scaled on a log
// scale of its size, so a byte and a gigabyte both stay visible and never
// outgrow the block's place in its room; a folder's opening gets one of a
// few colour bands by its total size.
#pragma once

#include <cstdint>

// The smallest block (an empty file) against the usual block's size; a
// third keeps it visible from where the other blocks are.
constexpr float kSmallestBlockScale = 0.3f;
// Sizes from 2^kLargestBlockLog2 bytes (1 GiB) up get the usual size.
constexpr int kLargestBlockLog2 = 30;

// The factor on a block's size for a file of `bytes`: kSmallestBlockScale
// for 0, rising linearly with log2(bytes + 1), 1 from 1 GiB up.
float blockScaleForBytes(uint64_t bytes);

// The colour bands, smallest first.
constexpr int kSizeBandCount = 6;
// Band of a total: below 4 KiB, 64 KiB, 1 MiB, 16 MiB, 256 MiB, and above.
int sizeBand(uint64_t bytes);
// RGB 0..1 of a band (clamped into range).
const float* sizeBandColour(int band);
// The legend's words for a band, "< 4 KiB" ... ">= 256 MiB".
const char* sizeBandLabel(int band);
