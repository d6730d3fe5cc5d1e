// Room construction: listing the folder once and laying out its openings,
// blocks and panels, plus the room's spatial queries. Drawing is in
// RoomDrawing.cpp.
#include "world/Room.h"

#include <cmath>
#include <utility>

#include "folders/DirectoryReader.h"
#include "geometry/Matrix.h"
#include "render/Scene.h"

namespace {

const float kBlockSize = 0.2f * 0.8f;  // room-local units
const size_t kBlocksPerLayer = 9;      // a 3 x 3 layer

// Block layers for a folder's files: nine already need a second layer.
size_t blockLayers(size_t fileCount) { return fileCount / kBlocksPerLayer + 1; }

// The smallest n with n * n >= count (0 for none).
size_t portalGridSide(size_t count) {
    size_t n = size_t(std::sqrt(double(count)));
    while (n * n > count) --n;               // guard against sqrt rounding up
    while ((n + 1) * (n + 1) <= count) ++n;  // or down
    if (n * n < count) ++n;
    return n;
}

// The square mesh placed on one face of the local cube: turned first, then
// moved out to the face, so placement = translation x rotation.
Panel makePanel(const Scene& scene, float angleDegrees, int axis, float x, float y, float z) {
    Matrix placement;
    placement.loadIdentity();
    if (angleDegrees != 0.0f) placement.rotate(angleDegrees, axis);
    placement.translate(x, y, z);
    return Panel(scene.roomList(), scene.roomTexture(), scene.roomColour(), placement);
}

std::array<Panel, Room::PanelCount> makePanels(const Scene& scene) {
    return {makePanel(scene, -90.0f, 1, -1.0f, 0.0f, 0.0f),   // wall x = -1
            makePanel(scene, 90.0f, 1, 1.0f, 0.0f, 0.0f),     // wall x = +1
            makePanel(scene, -90.0f, 0, 0.0f, 1.0f, 0.0f),    // wall y = +1
            makePanel(scene, 90.0f, 0, 0.0f, -1.0f, 0.0f),    // wall y = -1
            makePanel(scene, 0.0f, 0, 0.0f, 0.0f, -1.0f)};    // floor z = -1
}

}  // namespace

Room::Room(const std::string& path, DirectoryReader& reader, const Vector3& boundsMin,
           const Vector3& boundsMax, Scene& scene)
    : path_(path), panels_(makePanels(scene)) {
    // An unreadable folder leaves both lists empty: the room is simply empty.
    DirEntryArray subfolders;
    reader.listFolder(path_.c_str(), files_, subfolders);

    const float dx = boundsMax.x - boundsMin.x;
    const float dy = boundsMax.y - boundsMin.y;
    // Deep enough for the block layers, but never flatter than the floor
    // area suggests, so wide rooms do not look like slabs.
    float height = 0.2f * float(blockLayers(files_.size()));
    if (0.2f * dx * dy > height) height = 0.2f * dx * dy;

    minCorner_ = Vector3(boundsMin.x, boundsMin.y, boundsMin.z - height);
    maxCorner_ = Vector3(boundsMax.x, boundsMax.y, boundsMin.z);
    centre_ = Vector3(boundsMin.x + dx / 2.0f, boundsMin.y + dy / 2.0f, boundsMin.z - height / 2.0f);

    layOutPortals(subfolders);
    layOutBlocks(scene);
}

// Openings on an n x n grid in the floor, filled along x first. In units of
// the half width, n openings share 0.8 and the n + 1 gaps (the two next to
// the walls included) share 1.2, so openings never touch each other or a wall.
void Room::layOutPortals(const DirEntryArray& subfolders) {
    const size_t n = portalGridSide(subfolders.size());
    if (n == 0) return;
    const float dx = maxCorner_.x - minCorner_.x;
    const float dy = maxCorner_.y - minCorner_.y;
    const float u = 0.8f / float(n);
    const float v = 1.2f / float(n + 1);
    portals_.reserve(subfolders.size());
    size_t i = 0;
    size_t j = 0;
    for (const DirEntry& sub : subfolders) {
        const float a0 = float(i) * u + float(i + 1) * v;
        const float a1 = float(i + 1) * (u + v);
        const float b0 = float(j) * u + float(j + 1) * v;
        const float b1 = float(j + 1) * (u + v);
        const Vector3 nearCorner(minCorner_.x + a0 * dx / 2.0f, minCorner_.y + b0 * dy / 2.0f,
                                 minCorner_.z);
        const Vector3 farCorner(minCorner_.x + a1 * dx / 2.0f, minCorner_.y + b1 * dy / 2.0f,
                                minCorner_.z);
        std::string childPath;
        childPath.reserve(path_.size() + sub.name.size() + 1);
        childPath.append(path_).append(sub.name).push_back('/');
        addPortal(farCorner, nearCorner, std::move(childPath));
        if (++i == n) {
            i = 0;
            ++j;
        }
    }
}

// Blocks in layers of a g x g grid (g at most 3), the lowest layer filled
// first; the top layer sits at the box's mid-height.
void Room::layOutBlocks(Scene& scene) {
    const size_t fileCount = files_.size();
    const size_t layers = blockLayers(fileCount);
    const size_t g = size_t(std::sqrt(double(fileCount) / double(layers))) + 1;
    const float gf = float(g);
    const float lf = float(layers);
    blocks_.reserve(fileCount);
    size_t i = 0;
    size_t j = 0;
    size_t layer = 0;
    for (const DirEntry& file : files_) {
        const Vector3 position(2.0f * (float(i) / gf - 0.5f) + 1.0f / (2.0f * gf),
                               2.0f * (float(j) / gf - 0.5f) + 1.0f / (2.0f * gf),
                               float(layer) / lf - 1.0f + 1.0f / lf);
        addBlock(FileBlock(position, scene.blockColour(), scene.blockTexture(), kBlockSize,
                           file.name.c_str(), scene.blockList()));
        if (++i == g) {
            i = 0;
            if (++j == g) {
                j = 0;
                ++layer;
            }
        }
    }
}

void Room::addPortal(const Vector3& farCorner, const Vector3& nearCorner, std::string childPath) {
    portals_.emplace_back(farCorner, nearCorner, std::move(childPath));
}

void Room::addBlock(const FileBlock& block) { blocks_.push_back(block); }

bool Room::containsPoint(const Vector3& point) const {
    // Written as <= so that NaN fails every comparison.
    return minCorner_.x <= point.x && minCorner_.y <= point.y && minCorner_.z <= point.z &&
           point.x <= maxCorner_.x && point.y <= maxCorner_.y && point.z <= maxCorner_.z;
}

float Room::extent(int axis) const { return maxCorner_[axis] - minCorner_[axis]; }

bool Room::columnHoldsAbove(const Vector3& point) const {
    return minCorner_.x <= point.x && point.x <= maxCorner_.x && minCorner_.y <= point.y &&
           point.y <= maxCorner_.y && point.z > minCorner_.z;
}
