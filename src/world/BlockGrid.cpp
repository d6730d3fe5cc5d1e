// The block grid's arithmetic, written as the layout always did it so that
// the places (and the pixels) stay the same to the last bit.
#include "world/BlockGrid.h"

#include <cmath>

namespace {

const size_t kBlocksPerLayer = 9;  // a 3 x 3 layer

}  // namespace

BlockGrid::BlockGrid(size_t fileCount)
    : layers(fileCount / kBlocksPerLayer + 1), side(size_t(std::sqrt(double(fileCount) / double(layers))) + 1) {}

Vector3 BlockGrid::position(size_t index) const {
    const size_t i = index % side;
    const size_t j = index / side % side;
    const size_t layer = index / (side * side);
    const float gf = float(side);
    const float lf = float(layers);
    return Vector3(2.0f * (float(i) / gf - 0.5f) + 1.0f / (2.0f * gf),
                   2.0f * (float(j) / gf - 0.5f) + 1.0f / (2.0f * gf), float(layer) / lf - 1.0f + 1.0f / lf);
}
