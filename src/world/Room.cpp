// Room construction: listing the folder once and laying out its openings,
// blocks and panels, plus the room's spatial queries. Drawing is
// render/RoomPainter's.
#include "world/Room.h"

#include <algorithm>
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
    : parent_(&parent), name_(parent.subfolders_[opening].name.data()), opening_(uint32_t(opening)) {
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
    gridHeight_ = height_;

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

bool Room::replaceListing(DirEntryArray files, const DirEntryArray& subfolders) {
    std::vector<std::string_view> listed;
    listed.reserve(subfolders.size());
    for (const DirEntry& sub : subfolders) listed.push_back(sub.name);
    std::sort(listed.begin(), listed.end());
    std::vector<std::string_view> had;
    had.reserve(subfolders_.size());
    for (const DirEntry& sub : subfolders_) had.push_back(sub.name);
    std::sort(had.begin(), had.end());
    std::vector<size_t> kept;  // old indices, in their order
    for (size_t k = 0; k < subfolders_.size(); ++k)
        if (std::binary_search(listed.begin(), listed.end(), subfolders_[k].name)) kept.push_back(k);
    DirEntryArray next;
    for (const size_t k : kept) next.push_back(subfolders_[k]);
    for (const DirEntry& sub : subfolders)
        if (!std::binary_search(had.begin(), had.end(), sub.name)) next.push_back(sub);
    if (kept.size() == subfolders_.size() && next.size() == subfolders_.size()) {
        files_ = std::move(files);
        return false;
    }
    std::vector<Portal> portals;
    portals.reserve(next.size());
    for (size_t k = 0; k < next.size(); ++k) portals.emplace_back(Vector3(), Vector3(), *this);
    for (size_t j = 0; j < kept.size(); ++j) portals[j].setChildRoom(portals_[kept[j]].childRoom());
    // The rooms behind openings that go: what allocates comes first.
    std::vector<Room*> gone;
    for (size_t k = 0, j = 0; k < portals_.size(); ++k) {
        if (j < kept.size() && kept[j] == k) {
            ++j;
            continue;
        }
        if (Room* child = portals_[k].childRoom()) gone.push_back(child);
    }
    std::vector<std::unique_ptr<char[]>> paths;
    for (const Room* child : gone) {
        const std::string path = child->path();
        paths.emplace_back(new char[path.size() + 1]);
        path.copy(paths.back().get(), path.size());
        paths.back()[path.size()] = '\0';
    }
    // From here nothing allocates.
    for (size_t i = 0; i < gone.size(); ++i) {
        gone[i]->ownPath_ = std::move(paths[i]);
        gone[i]->name_ = gone[i]->ownPath_.get();
        gone[i]->parent_ = nullptr;
        gone[i]->opening_ = 0;
        gone[i]->detach();
    }
    files_ = std::move(files);
    subfolders_ = std::move(next);
    portals_ = std::move(portals);
    for (size_t k = 0; k < portals_.size(); ++k) {
        Room* child = portals_[k].childRoom();
        if (!child) continue;
        child->name_ = subfolders_[k].name.data();
        child->opening_ = uint32_t(k);
    }
    // The size layout's cells were per entry: until the tree lays the room
    // out again, it stands on the grid.
    if (bySize_) layOutOnGrid();
    placeOpenings();
    return true;
}

void Room::detach() {
    std::vector<Room*> stack{this};
    while (!stack.empty()) {
        Room* room = stack.back();
        stack.pop_back();
        room->detached_ = true;
        for (const Portal& portal : room->portals_)
            if (Room* child = portal.childRoom()) stack.push_back(child);
    }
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

void Room::openingSpanOf(size_t k, float& a0, float& a1, float& b0, float& b1) const {
    if (bySize_)
        sizeCell(k, kOpeningInset, a0, a1, b0, b1);
    else
        openingSpan(k, portals_.size(), a0, a1, b0, b1);
}

void Room::placeOpenings() {
    const size_t count = portals_.size();
    const float dx = maxCorner_.x - minCorner_.x;
    const float dy = maxCorner_.y - minCorner_.y;
    for (size_t k = 0; k < count; ++k) {
        float a0, a1, b0, b1;
        openingSpanOf(k, a0, a1, b0, b1);
        const Vector3 nearCorner(minCorner_.x + a0 * dx / 2.0f, minCorner_.y + b0 * dy / 2.0f, minCorner_.z);
        const Vector3 farCorner(minCorner_.x + a1 * dx / 2.0f, minCorner_.y + b1 * dy / 2.0f, minCorner_.z);
        portals_[k].place(farCorner, nearCorner);
    }
}

std::vector<FileBlock> Room::blocks() const {
    std::vector<FileBlock> out;
    out.reserve(files_.size());
    if (bySize_) {
        for (size_t k = 0; k < files_.size(); ++k) out.push_back(sizeBlock(k));
        return out;
    }
    const BlockGrid grid(files_.size());
    for (size_t k = 0; k < files_.size(); ++k) out.emplace_back(grid.position(k), kBlockSize, files_[k].name.data());
    return out;
}

float Room::shownBlockSize(size_t index, bool sizeMode, SizeMeasure measure) const {
    if (bySize_) return kSizeBlockHeight;
    if (!sizeMode || index >= files_.size()) return kBlockSize;
    return kBlockSize * blockScaleForBytes(files_[index].bytesBy(measure));
}

void Room::blockBounds(size_t index, bool sizeMode, Vector3& lo, Vector3& hi, SizeMeasure measure) const {
    if (bySize_) {
        const FileBlock block = sizeBlock(index);
        localFrame().reachBox(block.position(), block.reach(), lo, hi);
        return;
    }
    localFrame().blockBox(BlockGrid(files_.size()).position(index), shownBlockSize(index, sizeMode, measure), lo, hi);
}

// --- The size layout ---

std::vector<SquarifiedLayout::Cell> Room::sizeCells(const std::vector<uint64_t>& bytes, double width, double depth) {
    return SquarifiedLayout::layout(bytes, SquarifiedLayout::Cell{0.0, 0.0, width, depth});
}

double Room::boxAspect() const {
    // Up to the room built from a path, then down again multiplying the
    // openings' aspects; a flat or empty span counts as square.
    double aspect = 1.0;
    const Room* top = this;
    while (top->parent_) {
        float a0, a1, b0, b1;
        top->parent_->openingSpanOf(top->opening_, a0, a1, b0, b1);
        const double w = double(a1) - double(a0), h = double(b1) - double(b0);
        if (w > 0.0 && h > 0.0) aspect *= w / h;
        top = top->parent_;
    }
    const double dx = double(top->extent(0)), dy = double(top->extent(1));
    if (dx > 0.0 && dy > 0.0) aspect *= dx / dy;
    return aspect;
}

std::vector<float> Room::sizeSpans(const std::vector<uint64_t>& folderBytes, double aspect, SizeMeasure measure) const {
    const size_t folders = subfolders_.size();
    std::vector<uint64_t> bytes(folders + files_.size(), 0);
    for (size_t k = 0; k < folders && k < folderBytes.size(); ++k) bytes[k] = folderBytes[k];
    for (size_t k = 0; k < files_.size(); ++k) bytes[folders + k] = files_[k].bytesBy(measure);
    // Laid out in units of half the depth: the floor is aspect x 1 there.
    const std::vector<SquarifiedLayout::Cell> cells = sizeCells(bytes, aspect, 1.0);
    std::vector<float> spans(4 * cells.size() + 1);
    for (size_t k = 0; k < cells.size(); ++k) {
        const SquarifiedLayout::Cell& c = cells[k];
        spans[4 * k] = float(2.0 * c.x / aspect);
        spans[4 * k + 1] = float(2.0 * (c.x + c.width) / aspect);
        spans[4 * k + 2] = float(2.0 * c.y);
        spans[4 * k + 3] = float(2.0 * (c.y + c.height));
    }
    spans.back() = float(aspect);
    return spans;
}

void Room::applyCells(std::vector<float> spans, bool counted) {
    if (spans.size() != 4 * (subfolders_.size() + files_.size()) + 1) return;  // made for another listing
    aspect_ = spans.back();
    spans.pop_back();
    cells_ = std::move(spans);
    bySize_ = true;
    counted_ = counted;
    height_ = kSizeLayoutHeight;
    if (!parent_ && 0.2f * extent(0) * extent(1) > height_) height_ = 0.2f * extent(0) * extent(1);
    keepTopAndRectangle();
    placeOpenings();
}

std::vector<float> Room::provisionalSpans(double aspect) const {
    const size_t count = subfolders_.size() + files_.size();
    std::vector<float> spans(4 * count + 1);
    spans.back() = float(aspect);
    if (count == 0) return spans;
    // Columns over rows as near the box's width over depth as whole numbers
    // allow, so that the cells come out near square in the world; the
    // entries are spread so that rows differ by one at most, each row
    // spanning the whole width, and the cells tile the floor.
    const auto columns = size_t(std::max(1.0, std::ceil(std::sqrt(double(count) * std::max(aspect, 1e-6)))));
    const size_t rows = (count + columns - 1) / columns;
    const size_t base = count / rows, longer = count % rows;  // the first `longer` rows hold base + 1
    const double dv = 2.0 / double(rows);
    size_t k = 0;
    for (size_t j = 0; j < rows; ++j) {
        const size_t inRow = base + (j < longer ? 1 : 0);
        const double du = 2.0 / double(inRow);
        for (size_t i = 0; i < inRow; ++i, ++k) {
            spans[4 * k] = float(double(i) * du);
            spans[4 * k + 1] = i + 1 == inRow ? 2.0f : float(double(i + 1) * du);
            spans[4 * k + 2] = float(double(j) * dv);
            spans[4 * k + 3] = j + 1 == rows ? 2.0f : float(double(j + 1) * dv);
        }
    }
    return spans;
}

void Room::layOutBySize(const std::vector<uint64_t>& folderBytes, bool counted, SizeMeasure measure) {
    applyCells(sizeSpans(folderBytes, boxAspect(), measure), counted);
}

void Room::layOutOnGrid() {
    std::vector<float>().swap(cells_);
    bySize_ = false;
    counted_ = false;
    height_ = gridHeight_;
    keepTopAndRectangle();
    placeOpenings();
}

void Room::keepTopAndRectangle() {
    const float top = maxCorner_.z;
    placeBox(Vector3(minCorner_.x, minCorner_.y, top), Vector3(maxCorner_.x, maxCorner_.y, top));
}

void Room::sizeCell(size_t entry, double inset, float& a0, float& a1, float& b0, float& b1) const {
    const float* c = &cells_[4 * entry];
    if (inset <= 0.0) {
        a0 = c[0];
        a1 = c[1];
        b0 = c[2];
        b1 = c[3];
        return;
    }
    // Inset in units of half the depth, where the cell has its world shape.
    const double aspect = double(aspect_);
    const SquarifiedLayout::Cell world{double(c[0]) * aspect, double(c[2]), (double(c[1]) - double(c[0])) * aspect,
                                       double(c[3]) - double(c[2])};
    const SquarifiedLayout::Cell in = world.inset(inset);
    a0 = float(in.x / aspect);
    a1 = float((in.x + in.width) / aspect);
    b0 = float(in.y);
    b1 = float(in.y + in.height);
}

FileBlock Room::sizeBlock(size_t k) const {
    float a0, a1, b0, b1;
    sizeCell(subfolders_.size() + k, kBlockInset, a0, a1, b0, b1);
    const Vector3 centre(0.5f * (a0 + a1) - 1.0f, 0.5f * (b0 + b1) - 1.0f, -1.0f + 0.5f * kSizeBlockHeight);
    const Vector3 reach(0.5f * (a1 - a0), 0.5f * (b1 - b0), 0.5f * kSizeBlockHeight);
    return FileBlock(centre, reach, files_[k].name.data());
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
