// Room construction: listing the folder once and laying out its openings,
// blocks and panels, plus the room's spatial queries. Drawing is
// render/RoomPainter's.
#include "world/Room.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "folders/DirectoryReader.h"
#include "geometry/Matrix.h"
#include "world/BlockGrid.h"
#include "world/SizeRamp.h"

namespace {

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
Panel makePanel(float angleDegrees, int axis, float x, float y, float z) {
    Matrix placement;
    placement.loadIdentity();
    if (angleDegrees != 0.0f) placement.rotate(angleDegrees, axis);
    placement.translate(x, y, z);
    return Panel(placement);
}

}  // namespace

const Panel& Room::panel(int index) {
    // Made once, never changed: the same five faces for every room.
    static const std::array<Panel, PanelCount> faces = {makePanel(-90.0f, 1, -1.0f, 0.0f, 0.0f),  // wall x = -1
                                                        makePanel(90.0f, 1, 1.0f, 0.0f, 0.0f),    // wall x = +1
                                                        makePanel(-90.0f, 0, 0.0f, 1.0f, 0.0f),   // wall y = +1
                                                        makePanel(90.0f, 0, 0.0f, -1.0f, 0.0f),   // wall y = -1
                                                        makePanel(0.0f, 0, 0.0f, 0.0f, -1.0f)};   // floor z = -1
    return faces[size_t(index)];
}

Room::Room(const std::string& path, DirectoryReader& reader, const Vector3& boundsMin, const Vector3& boundsMax)
    : ownPath_(new char[path.size() + 1]) {
    path.copy(ownPath_.get(), path.size());
    ownPath_[path.size()] = '\0';
    name_ = ownPath_.get();
    build(name_, reader, boundsMin, boundsMax);
}

Room::Room(const Room& parent, size_t opening, DirectoryReader& reader, const Vector3& boundsMin,
           const Vector3& boundsMax)
    : parent_(&parent), name_(parent.subfolders_[opening].name.data()) {
    build(path().c_str(), reader, boundsMin, boundsMax);
}

void Room::build(const char* path, DirectoryReader& reader, const Vector3& boundsMin, const Vector3& boundsMax) {
    // An unreadable folder leaves both lists empty: the room is simply empty.
    reader.listFolder(path, files_, subfolders_);

    const float dx = boundsMax.x - boundsMin.x;
    const float dy = boundsMax.y - boundsMin.y;
    // Deep enough for the block layers, but never flatter than the floor
    // area suggests, so wide rooms do not look like slabs. (Only a room
    // wider than a unit and a half can take the second: a room built from
    // a path, never one under an opening of the 2-unit root, so a room
    // built while the scene's frame is moved gets the same height.)
    height_ = 0.2f * float(BlockGrid(files_.size()).layers);
    if (0.2f * dx * dy > height_) height_ = 0.2f * dx * dy;

    placeBox(boundsMin, boundsMax);
    layOutPortals();
}

void Room::placeBox(const Vector3& boundsMin, const Vector3& boundsMax) {
    const float dx = boundsMax.x - boundsMin.x;
    const float dy = boundsMax.y - boundsMin.y;
    minCorner_ = Vector3(boundsMin.x, boundsMin.y, boundsMin.z - height_);
    maxCorner_ = Vector3(boundsMax.x, boundsMax.y, boundsMin.z);
    centre_ = Vector3(boundsMin.x + dx / 2.0f, boundsMin.y + dy / 2.0f, boundsMin.z - height_ / 2.0f);
}

void Room::placeBoxExact(double x0, double y0, double x1, double y1, double top) {
    const double h = double(height_);
    minCorner_ = Vector3(float(x0), float(y0), float(top - h));
    maxCorner_ = Vector3(float(x1), float(y1), float(top));
    centre_ = Vector3(float(x0 + (x1 - x0) / 2.0), float(y0 + (y1 - y0) / 2.0), float(top - h / 2.0));
}

std::string Room::path() const {
    // From this room up to the one that keeps its whole path: its names,
    // each followed by "/", written right to left into one string.
    size_t length = 0;
    for (const Room* r = this; r; r = r->parent_) length += std::strlen(r->name_) + (r->parent_ ? 1 : 0);
    std::string out(length, '/');
    size_t end = length;
    for (const Room* r = this; r; r = r->parent_) {
        if (r->parent_) --end;  // the "/" after the name, already there
        const size_t n = std::strlen(r->name_);
        end -= n;
        out.replace(end, n, r->name_, n);
    }
    return out;
}

std::string Room::childPath(size_t index) const {
    const std::string_view name = subfolders_[index].name;
    std::string out = path();
    out.reserve(out.size() + name.size() + 1);
    out.append(name).push_back('/');
    return out;
}

// Openings on an n x n grid in the floor, filled along x first. In units of
// the half width, n openings share 0.8 and the n + 1 gaps (the two next to
// the walls included) share 1.2, so openings never touch each other or a wall.
void Room::openingSpan(size_t k, size_t count, float& a0, float& a1, float& b0, float& b1) {
    const size_t n = portalGridSide(count);
    const float u = 0.8f / float(n);
    const float v = 1.2f / float(n + 1);
    const size_t i = k % n;
    const size_t j = k / n;
    a0 = float(i) * u + float(i + 1) * v;
    a1 = float(i + 1) * (u + v);
    b0 = float(j) * u + float(j + 1) * v;
    b1 = float(j + 1) * (u + v);
}

void Room::layOutPortals() {
    const size_t count = subfolders_.size();
    portals_.reserve(count);
    for (size_t k = 0; k < count; ++k) portals_.emplace_back(Vector3(), Vector3(), *this);
    placeOpenings();
}

void Room::placeOpenings() {
    const size_t count = portals_.size();
    const float dx = maxCorner_.x - minCorner_.x;
    const float dy = maxCorner_.y - minCorner_.y;
    for (size_t k = 0; k < count; ++k) {
        float a0, a1, b0, b1;
        openingSpan(k, count, a0, a1, b0, b1);
        const Vector3 nearCorner(minCorner_.x + a0 * dx / 2.0f, minCorner_.y + b0 * dy / 2.0f, minCorner_.z);
        const Vector3 farCorner(minCorner_.x + a1 * dx / 2.0f, minCorner_.y + b1 * dy / 2.0f, minCorner_.z);
        portals_[k].place(farCorner, nearCorner);
    }
}

std::vector<FileBlock> Room::blocks() const {
    const BlockGrid grid(files_.size());
    std::vector<FileBlock> out;
    out.reserve(files_.size());
    for (size_t k = 0; k < files_.size(); ++k) out.emplace_back(grid.position(k), kBlockSize, files_[k].name.data());
    return out;
}

float Room::shownBlockSize(size_t index, bool sizeMode) const {
    if (!sizeMode || index >= files_.size()) return kBlockSize;
    return kBlockSize * blockScaleForBytes(files_[index].size);
}

void Room::blockBounds(size_t index, bool sizeMode, Vector3& lo, Vector3& hi) const {
    localFrame().blockBox(BlockGrid(files_.size()).position(index), shownBlockSize(index, sizeMode), lo, hi);
}

bool Room::containsPoint(const Vector3& point) const {
    // Written as <= so that NaN fails every comparison.
    return minCorner_.x <= point.x && minCorner_.y <= point.y && minCorner_.z <= point.z && point.x <= maxCorner_.x &&
           point.y <= maxCorner_.y && point.z <= maxCorner_.z;
}

float Room::extent(int axis) const { return maxCorner_[axis] - minCorner_[axis]; }

bool Room::columnHoldsAbove(const Vector3& point) const {
    return minCorner_.x <= point.x && point.x <= maxCorner_.x && minCorner_.y <= point.y && point.y <= maxCorner_.y &&
           point.z > minCorner_.z;
}
