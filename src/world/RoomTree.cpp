// The room tree: its registry, the building of rooms on demand, and the
// frame: which origin the float positions of every room, opening and the
// camera count from, and the walk that lays the rooms out again when it
// moves. Plain arithmetic, no GL.
//
// Rooms keep floats only. In the world's frame they are laid out again with
// the very float arithmetic that built them, from the bounds each tree's top
// room was built with, so returning there gives back every float bit for
// bit. In a room's frame each box is worked out in double from the frame
// room outwards: ancestors by taking off their children's offsets, every
// other room by adding its own offset in its parent to its parent's place,
// so a room near the frame room comes from short sums of small numbers and
// its floats hold a fraction of its own width. Heights are floats of at
// least 0.2, so the sums of them that give each room's top are exact in
// double.
#include "world/RoomTree.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "world/Room.h"

namespace {

// A box in the frame being laid out, world units.
struct ExactBox {
    double x0, y0, x1, y1;  // the x/y minimum and maximum
    double top;
};

// One room still to lay out, with its width and depth as the layout of its
// openings sees them.
struct Pending {
    Room* room;
    ExactBox box;
    double dx, dy;
    size_t chain;  // the room's index in the frame room's chain, or kOffChain
};

const size_t kOffChain = size_t(-1);

// The opening of `parent` that leads to `child`.
size_t openingOf(const Room& parent, const Room& child) {
    const std::vector<Portal>& portals = parent.portals();
    for (size_t k = 0; k < portals.size(); ++k)
        if (portals[k].childRoom() == &child) return k;
    return 0;  // every child is behind one of its parent's openings
}

}  // namespace

Vector3 RoomTree::worldPosition(const Vector3& framePosition) const {
    if (!frameRoom_) return framePosition;
    return Vector3(float(double(framePosition.x) + frameOrigin_[0]), float(double(framePosition.y) + frameOrigin_[1]),
                   float(double(framePosition.z) + frameOrigin_[2]));
}

bool RoomTree::followEye(const Vector3& eye, double shift[3]) {
    // In no room (outside the tree, or at a seam): the frame stays as it is.
    const Room* room = roomAt(eye);
    return room && followRoom(*room, eye.z < room->centre().z, shift);
}

bool RoomTree::followRoom(const Room& room, bool nearFloor, double shift[3]) {
    const Room* top = startRoom_ ? startRoom_ : firstRoom_;
    if (!top) return false;
    // A room whose walls have run together in the world's frame has no
    // width there: it is deep.
    const bool deep = room.extent(0) < kFrameRoomFraction * top->extent(0);
    const Room* wanted = deep ? &room : nullptr;
    const bool atFloor = deep && nearFloor;
    if (wanted == frameRoom_ && atFloor == frameAtFloor_) return false;
    moveToFrame(wanted, atFloor, room, shift);
    return true;
}

void RoomTree::moveToFrame(const Room* room, bool atFloor, const Room& anchor, double shift[3]) {
    const Vector3 before(anchor.minCorner().x, anchor.minCorner().y, anchor.maxCorner().z);
    if (room)
        placeRoomFrame(*room, atFloor);
    else
        placeWorldFrame();
    const Vector3 after(anchor.minCorner().x, anchor.minCorner().y, anchor.maxCorner().z);
    for (int a = 0; a < 3; ++a) shift[a] = double(after[a]) - double(before[a]);
}

// The float layout as build made it: each tree's top from its bounds, then
// every room's openings from its box and every child's box from its opening.
void RoomTree::placeWorldFrame() {
    ++placements_;
    frameRoom_ = nullptr;
    frameAtFloor_ = false;
    for (double& o : frameOrigin_) o = 0.0;
    std::vector<Room*> stack;
    for (const TreeTop& tree : treeTops_) {
        tree.room->placeBox(tree.boundsMin, tree.boundsMax);
        stack.push_back(tree.room);
        while (!stack.empty()) {
            Room* room = stack.back();
            stack.pop_back();
            room->placeOpenings();
            for (Portal& portal : room->portals()) {
                Room* child = portal.childRoom();
                if (!child) continue;
                child->placeBox(portal.nearCorner(), portal.farCorner());
                stack.push_back(child);
            }
        }
    }
}

void RoomTree::placeRoomFrame(const Room& frame, bool atFloor) {
    ++placements_;
    // The chain from the frame room up to its tree's top: chain[0] is the
    // frame room. Widths and offsets go down it as the layout makes them.
    std::vector<const Room*> chain;
    for (const Room* r = &frame; r; r = r->parent()) chain.push_back(r);
    const Room* treeRoom = chain.back();
    const TreeTop* tree = nullptr;
    for (const TreeTop& t : treeTops_)
        if (t.room == treeRoom) tree = &t;
    if (!tree) return;  // a room outside the registry: nothing to lay out from

    const size_t n = chain.size();
    std::vector<double> dx(n), dy(n), offX(n, 0.0), offY(n, 0.0), topZ(n);
    dx[n - 1] = double(tree->boundsMax.x) - double(tree->boundsMin.x);
    dy[n - 1] = double(tree->boundsMax.y) - double(tree->boundsMin.y);
    topZ[n - 1] = double(tree->boundsMin.z);
    for (size_t i = n - 1; i > 0; --i) {
        const Room& parent = *chain[i];
        float a0, a1, b0, b1;
        parent.openingSpanOf(openingOf(parent, *chain[i - 1]), a0, a1, b0, b1);
        offX[i - 1] = double(a0) * dx[i] / 2.0;
        offY[i - 1] = double(b0) * dy[i] / 2.0;
        dx[i - 1] = double(a1) * dx[i] / 2.0 - offX[i - 1];
        dy[i - 1] = double(b1) * dy[i] / 2.0 - offY[i - 1];
        topZ[i - 1] = topZ[i] - double(parent.height());
    }
    // The chain's places from the frame room up, smallest offsets first.
    std::vector<double> minX(n), minY(n);
    minX[0] = 0.0;
    minY[0] = 0.0;
    for (size_t i = 1; i < n; ++i) {
        minX[i] = minX[i - 1] - offX[i - 1];
        minY[i] = minY[i - 1] - offY[i - 1];
    }
    frameRoom_ = &frame;
    frameAtFloor_ = atFloor;
    frameOrigin_[0] = double(tree->boundsMin.x) - minX[n - 1];
    frameOrigin_[1] = double(tree->boundsMin.y) - minY[n - 1];
    frameOrigin_[2] = topZ[0] - (atFloor ? double(frame.height()) : 0.0);

    std::vector<Pending> stack;
    for (const TreeTop& t : treeTops_) {
        if (t.room == treeRoom) {
            stack.push_back(Pending{t.room,
                                    {minX[n - 1], minY[n - 1], minX[n - 1] + dx[n - 1], minY[n - 1] + dy[n - 1],
                                     topZ[n - 1] - frameOrigin_[2]},
                                    dx[n - 1],
                                    dy[n - 1],
                                    n - 1});
        } else {
            const double x0 = double(t.boundsMin.x) - frameOrigin_[0];
            const double y0 = double(t.boundsMin.y) - frameOrigin_[1];
            stack.push_back(Pending{t.room,
                                    {x0, y0, double(t.boundsMax.x) - frameOrigin_[0],
                                     double(t.boundsMax.y) - frameOrigin_[1], double(t.boundsMin.z) - frameOrigin_[2]},
                                    double(t.boundsMax.x) - double(t.boundsMin.x),
                                    double(t.boundsMax.y) - double(t.boundsMin.y),
                                    kOffChain});
        }
        while (!stack.empty()) {
            const Pending p = stack.back();
            stack.pop_back();
            p.room->placeBoxExact(p.box.x0, p.box.y0, p.box.x1, p.box.y1, p.box.top);
            // An opening and the box of the room behind it come from the
            // same doubles, so they stay the same floats.
            const double floor = p.box.top - double(p.room->height());
            std::vector<Portal>& portals = p.room->portals();
            const Room* chainChild = p.chain != kOffChain && p.chain > 0 ? chain[p.chain - 1] : nullptr;
            for (size_t k = 0; k < portals.size(); ++k) {
                Pending c{portals[k].childRoom(), {}, 0.0, 0.0, kOffChain};
                if (chainChild && c.room == chainChild) {
                    const size_t i = p.chain - 1;
                    c.box = ExactBox{minX[i], minY[i], minX[i] + dx[i], minY[i] + dy[i], floor};
                    c.dx = dx[i];
                    c.dy = dy[i];
                    c.chain = i;
                } else {
                    float a0, a1, b0, b1;
                    p.room->openingSpanOf(k, a0, a1, b0, b1);
                    const double near0 = double(a0) * p.dx / 2.0, far0 = double(a1) * p.dx / 2.0;
                    const double near1 = double(b0) * p.dy / 2.0, far1 = double(b1) * p.dy / 2.0;
                    c.box = ExactBox{p.box.x0 + near0, p.box.y0 + near1, p.box.x0 + far0, p.box.y0 + far1, floor};
                    c.dx = far0 - near0;
                    c.dy = far1 - near1;
                }
                const float z = float(floor);
                portals[k].place(Vector3(float(c.box.x1), float(c.box.y1), z),
                                 Vector3(float(c.box.x0), float(c.box.y0), z));
                if (c.room) stack.push_back(c);
            }
        }
    }
}

// Rooms own no rooms, so the vector releases them one by one without any
// recursion, however large the tree.
RoomTree::RoomTree() = default;
RoomTree::~RoomTree() = default;

// --- Layouts ---

bool RoomTree::folderBytesOf(const Room& room, std::vector<uint64_t>& bytes) const {
    const std::vector<Portal>& portals = room.portals();
    bytes.assign(portals.size(), 0);
    bool allCounted = true;
    for (size_t k = 0; k < portals.size(); ++k) {
        bool counted = false;
        if (folderBytes_ && folderBytes_(room.childPath(k), measure_, bytes[k], counted)) {
            allCounted = allCounted && counted;
            continue;
        }
        allCounted = false;
        // Provisional: the files of its room, when it is built.
        bytes[k] = 0;
        if (const Room* child = portals[k].childRoom())
            for (const DirEntry& file : child->files()) bytes[k] += file.bytesBy(measure_);
    }
    return allCounted;
}

void RoomTree::layOutRoom(Room& room) {
    ++placements_;
    if (layout_ == RoomLayout::Grid) {
        room.layOutOnGrid();
        return;
    }
    std::vector<uint64_t> bytes;
    const bool counted = folderBytesOf(room, bytes);
    room.layOutBySize(bytes, counted, measure_);
}

void RoomTree::placeAgain() {
    if (frameRoom_)
        placeRoomFrame(*frameRoom_, frameAtFloor_);
    else
        placeWorldFrame();
}

RoomTree::EyeAnchor RoomTree::anchorOf(const Vector3& point) const {
    EyeAnchor anchor;
    anchor.room = roomAt(point);
    if (!anchor.room) return anchor;
    for (int a = 0; a < 3; ++a) {
        const double extent = double(anchor.room->extent(a));
        anchor.share[a] = extent > 0.0 ? (double(point[a]) - double(anchor.room->minCorner()[a])) / extent : 0.5;
    }
    return anchor;
}

Vector3 RoomTree::placeOf(const EyeAnchor& anchor, const Vector3& point) const {
    double shift[3];
    if (!shiftFor(anchor, point, shift)) return point;
    return Vector3(float(double(point.x) + shift[0]), float(double(point.y) + shift[1]),
                   float(double(point.z) + shift[2]));
}

bool RoomTree::shiftFor(const EyeAnchor& anchor, const Vector3& eye, double shift[3]) const {
    for (int a = 0; a < 3; ++a) shift[a] = 0.0;
    if (!anchor.room) return false;
    bool moved = false;
    for (int a = 0; a < 3; ++a) {
        const double at = double(anchor.room->minCorner()[a]) + anchor.share[a] * double(anchor.room->extent(a));
        shift[a] = at - double(eye[a]);
        if (shift[a] != 0.0) moved = true;
    }
    return moved;
}

bool RoomTree::setLayout(RoomLayout layout, const Vector3& eye, double shift[3]) {
    for (int a = 0; a < 3; ++a) shift[a] = 0.0;
    if (layout == layout_) return false;
    const EyeAnchor anchor = anchorOf(eye);
    layout_ = layout;
    ++placements_;
    pending_.clear();
    queued_.clear();
    if (worker_.valid()) worker_.wait();
    worker_ = std::future<std::vector<float>>();
    workerRoom_ = nullptr;
    if (layout == RoomLayout::Grid) {
        for (Room* room = firstRoom_; room; room = room->nextRoom())
            if (room->layout() != RoomLayout::Grid) room->layOutOnGrid();
        placeAgain();
        return shiftFor(anchor, eye, shift);
    }
    // Oldest first, so parents come before their children; the eye's
    // room goes first of all in relayOutSome.
    for (const std::unique_ptr<Room>& room : rooms_) {
        pending_.push_back(room.get());
        queued_.insert(room.get());
    }
    double more[3];
    relayOutSome(eye, more);
    // relayOutSome anchored on the grid's boxes already.
    placeAgain();
    return shiftFor(anchor, eye, shift);
}

void RoomTree::replaceFiles(Room& room, DirEntryArray files) {
    if (worker_.valid() && workerRoom_ == &room) {
        // Its cells were made for the old files: dropped.
        worker_.wait();
        worker_ = std::future<std::vector<float>>();
        workerRoom_ = nullptr;
    }
    room.replaceFiles(std::move(files));
    ++listingChanges_;
    if (room.layout() != RoomLayout::Size) return;
    layOutRoom(room);
    placeAgain();
    queueRoomsAbove(room);
}

bool RoomTree::replaceListing(Room& room, DirEntryArray files, const DirEntryArray& subfolders, const Vector3& eye,
                              double shift[3]) {
    for (int a = 0; a < 3; ++a) shift[a] = 0.0;
    if (worker_.valid() && workerRoom_ == &room) {
        // Its cells were made for the old listing: dropped.
        worker_.wait();
        worker_ = std::future<std::vector<float>>();
        workerRoom_ = nullptr;
    }
    const EyeAnchor anchor = anchorOf(eye);
    const bool openingsChanged = room.replaceListing(std::move(files), subfolders);
    ++listingChanges_;
    if (!openingsChanged && room.layout() != RoomLayout::Size) return false;
    layOutRoom(room);
    placeAgain();
    queueRoomsAbove(room);
    return shiftFor(anchor, eye, shift);
}

void RoomTree::queueRoomsAbove(const Room& room) {
    if (layout_ != RoomLayout::Size) return;
    std::vector<const Room*> above;
    for (const Room* r = room.parent(); r; r = r->parent()) above.push_back(r);
    // The tree's own pointers, top down.
    for (auto it = above.rbegin(); it != above.rend(); ++it) {
        for (const std::unique_ptr<Room>& owned : rooms_) {
            if (owned.get() != *it) continue;
            if (owned->layout() == RoomLayout::Size && queued_.insert(owned.get()).second)
                pending_.push_back(owned.get());
            break;
        }
    }
}

void RoomTree::totalsArrived() {
    if (layout_ != RoomLayout::Size) return;
    for (const std::unique_ptr<Room>& room : rooms_)
        if (room->layout() == RoomLayout::Size && !room->countedLayout() && queued_.insert(room.get()).second)
            pending_.push_back(room.get());
}

void RoomTree::setSizeMeasure(SizeMeasure measure) {
    if (measure == measure_) return;
    measure_ = measure;
    if (layout_ != RoomLayout::Size) return;
    // Oldest first, as setLayout queues them: parents before children.
    for (const std::unique_ptr<Room>& room : rooms_)
        if (room->layout() == RoomLayout::Size && queued_.insert(room.get()).second) pending_.push_back(room.get());
}

bool RoomTree::relayOutSome(const Vector3& eye, double shift[3]) {
    for (int a = 0; a < 3; ++a) shift[a] = 0.0;
    if (layout_ != RoomLayout::Size) return false;
    const bool workerDone = worker_.valid() && worker_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    if (pending_.empty() && !workerDone) return false;
    const EyeAnchor anchor = anchorOf(eye);
    bool changed = false;
    std::vector<Room*> later;
    // A room laid out again may give its built children other shapes:
    // those are laid out again for them, after it.
    auto reshapeChildren = [this, &later](const Room& parent) {
        for (const Portal& portal : parent.portals()) {
            Room* child = portal.childRoom();
            if (!child || child->layout() != RoomLayout::Size || child->cellsMadeFor(child->boxAspect())) continue;
            if (queued_.insert(child).second) later.push_back(child);
        }
    };
    if (workerDone) {
        Room& room = *workerRoom_;
        std::vector<float> cells = worker_.get();
        workerRoom_ = nullptr;
        if (workerMeasure_ == measure_) {
            room.applyCells(std::move(cells), workerCounted_);
            reshapeChildren(room);
            changed = true;
        } else if (queued_.insert(&room).second) {
            // Made for the other measure: laid out again, in its turn.
            pending_.push_back(&room);
        }
    }
    // The eye's room and the rooms above it first, top down (pending_ holds
    // parents before their children), so each is laid out for the box its
    // parent's new cells give it.
    std::vector<const Room*> eyeChain;
    for (const Room* r = roomAt(eye); r; r = r->parent()) eyeChain.push_back(r);
    std::stable_partition(pending_.begin(), pending_.end(), [&eyeChain](const Room* r) {
        return std::find(eyeChain.begin(), eyeChain.end(), r) != eyeChain.end();
    });
    size_t budget = kRelayoutEntriesPerFrame;
    std::vector<uint64_t> bytes;
    for (Room* waiting : pending_) {
        Room& room = *waiting;
        const size_t entries = room.files().size() + room.subfolders().size();
        if (entries > kRelayoutEntriesPerFrame) {
            // Off the frame thread, one at a time; the rest wait their turn.
            if (worker_.valid()) {
                later.push_back(waiting);
                continue;
            }
            queued_.erase(waiting);
            workerCounted_ = folderBytesOf(room, bytes);
            workerRoom_ = waiting;
            workerMeasure_ = measure_;
            const double aspect = room.boxAspect();
            const Room* target = waiting;
            const SizeMeasure measure = measure_;
            worker_ = std::async(std::launch::async, [target, bytes, aspect, measure]() {
                return target->sizeSpans(bytes, aspect, measure);
            });
            continue;
        }
        if (entries > budget) {
            later.push_back(waiting);
            continue;
        }
        queued_.erase(waiting);
        const bool counted = folderBytesOf(room, bytes);
        room.layOutBySize(bytes, counted, measure_);
        reshapeChildren(room);
        budget -= entries;
        changed = true;
    }
    pending_.swap(later);
    if (!changed) return false;
    ++placements_;
    placeAgain();
    return shiftFor(anchor, eye, shift);
}

Room* RoomTree::registerRoom(std::unique_ptr<Room> room) {
    if (!room) return nullptr;
    Room* raw = room.get();
    // Only the reserve and the push may throw; the links are set after. A
    // room from a path is given its bounds in the world's frame.
    if (!raw->parent()) treeTops_.reserve(treeTops_.size() + 1);
    rooms_.push_back(std::move(room));
    if (!raw->parent())
        treeTops_.push_back(TreeTop{raw, Vector3(raw->minCorner().x, raw->minCorner().y, raw->maxCorner().z),
                                    Vector3(raw->maxCorner().x, raw->maxCorner().y, raw->maxCorner().z)});
    // A room comes in the tree's layout (its children get their boxes from
    // its openings as they are built). One too large to lay out by size in
    // a frame stands on provisional cells and waits for the worker, as when
    // totals arrive; its box does not depend on its cells, so nothing jumps
    // when they come.
    if (layout_ == RoomLayout::Size) {
        if (raw->files().size() + raw->subfolders().size() > kRelayoutEntriesPerFrame) {
            raw->applyCells(raw->provisionalSpans(raw->boxAspect()), false);
            if (queued_.insert(raw).second) pending_.push_back(raw);
        } else {
            layOutRoom(*raw);
        }
    }
    raw->setNextRoom(firstRoom_);
    ++builds_;
    firstRoom_ = raw;
    return raw;
}

Room* RoomTree::roomAt(const Vector3& point) const {
    for (Room* room = firstRoom_; room; room = room->nextRoom()) {
        if (!room->detached() && room->containsPoint(point)) return room;
    }
    return nullptr;
}

Room* RoomTree::buildRoomAtPath(Room& from, const std::string& relative, DirectoryReader& reader) {
    Room* room = &from;
    size_t start = 0;
    while (room && start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string name = relative.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".") continue;
        if (name == "..") return nullptr;
        // The openings follow the room's subfolders one for one.
        Portal* step = nullptr;
        const DirEntryArray& subfolders = room->subfolders();
        for (size_t k = 0; k < subfolders.size(); ++k)
            if (subfolders[k].name == name) step = &room->portals()[k];
        if (!step) return nullptr;
        if (!step->hasChildRoom()) buildChild(*step, reader);
        room = step->childRoom();
    }
    return room;
}

void RoomTree::buildChild(Portal& opening, DirectoryReader& reader) {
    // Once a quit is asked for, no more folders are listed: the frame ends
    // with the rooms it has, and the loop ends after it.
    if (stopAsked_ && stopAsked_()) return;
    // Rooms are built inside a frame; a failed allocation must not escape the
    // frame loop, so the opening just stays empty until it is seen again.
    try {
        const Room* parent = opening.parentRoom();
        std::unique_ptr<Room> room =
            parent ? std::make_unique<Room>(*parent, opening.index(), reader, opening.nearCorner(), opening.farCorner())
                   : std::make_unique<Room>(opening.path(), reader, opening.nearCorner(), opening.farCorner());
        opening.setChildRoom(registerRoom(std::move(room)));
    } catch (const std::bad_alloc&) {
        opening.setChildRoom(nullptr);
    }
}

Room* RoomTree::buildRoomHoldingEye(const Vector3& eye, DirectoryReader& reader) {
    Room* room = startRoom_ ? startRoom_ : firstRoom_;
    while (room && !room->containsPoint(eye)) {
        // Below the floor, inside one opening's column: that room or one of
        // its own children holds the eye, if any does.
        if (!(eye.z < room->floorZ())) return nullptr;
        Portal* under = nullptr;
        for (Portal& portal : room->portals()) {
            if (portal.columnHolds(eye.x, eye.y)) {
                under = &portal;
                break;
            }
        }
        if (!under) return nullptr;
        if (!under->hasChildRoom()) buildChild(*under, reader);
        room = under->childRoom();
    }
    return room;
}
