// RoomTree: every room of the world and the frame their positions are
// given in. It owns each room it is handed or builds, finds the room that
// holds a point, builds rooms on demand (behind an opening, down a path,
// down to the eye) and moves the whole layout into another origin when the
// eye goes deep. Plain data and arithmetic: no GL. The frame drawing
// (render/Scene) reads the tree and asks it to build what comes into view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "folders/DirEntryArray.h"
#include "folders/SizeMeasure.h"
#include "geometry/Vector3.h"
#include "world/RoomLayout.h"

class DirectoryReader;
class Portal;
class Room;

class RoomTree {
public:
    RoomTree();
    ~RoomTree();  // destroys every room once, without recursion
    RoomTree(const RoomTree&) = delete;
    RoomTree& operator=(const RoomTree&) = delete;

    // Newest first. The tree owns every room handed to it; the returned
    // pointer stays valid for the tree's life. Null is kept out. On the
    // size layout a room of more than kRelayoutEntriesPerFrame entries
    // comes on provisional cells (Room::provisionalSpans) and is laid out
    // on the worker (relayOutSome).
    Room* registerRoom(std::unique_ptr<Room> room);
    void setStartRoom(Room* room) { startRoom_ = room; }
    // The newest room that holds the point (a child, always newer than its
    // parent, wins on the floor they share), detached rooms left out; null
    // when none does.
    Room* roomAt(const Vector3& point) const;
    Room* firstRoom() const { return firstRoom_; }
    Room* startRoom() const { return startRoom_; }
    size_t roomCount() const { return rooms_.size(); }
    // Rooms built or registered so far: a frame compares it before and
    // after to know whether it listed a folder.
    size_t builds() const { return builds_; }
    // Changes whenever a built room learns or loses names: a room built,
    // a room's listing read again. A search over the built rooms looks
    // again when it changes.
    uint64_t listingGeneration() const { return uint64_t(builds_) + listingChanges_; }
    // Changes whenever anything a frame draws from may have changed: a room
    // built or read again, laid out again (its layout, its cells), or moved
    // into another frame. A frame drawn again only while it holds.
    uint64_t changes() const { return listingGeneration() + placements_; }

    // Builds the subfolder's room below `opening` and registers it; on
    // running out of memory nothing is kept and the next call tries again.
    // Does nothing once the stop check (if set) says so: a quit has been
    // asked for, and no more folders are listed.
    void buildChild(Portal& opening, DirectoryReader& reader);
    void setStopCheck(std::function<bool()> stopAsked) { stopAsked_ = std::move(stopAsked); }
    // Whether the stop check says a quit has been asked for: the frame that
    // is being drawn will not be shown, so the drawing may end early too.
    bool stopAsked() const { return stopAsked_ && stopAsked_(); }

    // The room of the folder `relative` below `from` ("a/b", "./a/b/"),
    // building the rooms on the way; null when a step names no subfolder
    // of its room or climbs out with "..".
    Room* buildRoomAtPath(Room& from, const std::string& relative, DirectoryReader& reader);
    // When the eye is in no built room, builds the rooms down from the
    // start room whose columns hold the eye, so that the room holding it
    // exists (a set pose or a long frame can put the eye deep in an unseen
    // room). Returns that room, or null when the eye is in none.
    Room* buildRoomHoldingEye(const Vector3& eye, DirectoryReader& reader);

    // The frame every float position (rooms, openings, the camera) is
    // given in. The world's own is the layout as built, bit for bit; deep
    // down, where floats near 1 cannot tell a room's walls apart, the frame
    // moves to the room holding the eye: x and y then count from that
    // room's minimum corner and z from its top or its floor (whichever the
    // eye is nearer), so floats near the eye keep a fraction of the room's
    // width. Only translations: every world-unit length keeps its meaning.
    //
    // Below this fraction of the start room's width the room holding the
    // eye becomes the origin. Near 1, floats are 1.2e-7 apart: in a room
    // 1/1000 of the 2-unit root wide that is 6e-5 of its width, under a
    // tenth of a pixel even with the room filling the view, so down to there
    // the world's frame draws the same pixels as ever; one level further
    // (rooms shrink to 0.13 to 0.4 of their parent) it would not be long
    // before walls ran together.
    static constexpr float kFrameRoomFraction = 1e-3f;
    // Before a frame's drawing: picks the frame for the eye (the world's
    // while the room holding it is at least kFrameRoomFraction of the start
    // room's width, else that room's) and moves every built room and
    // opening into it when it changes. Returns true then, with `shift` what
    // every position kept in frame units (the camera, a flight, the start
    // pose) must be moved by to keep its place among the rooms.
    bool followEye(const Vector3& eye, double shift[3]);
    // The same for a room about to hold the eye (a jump to a folder), the
    // eye near its top, or near its floor with nearFloor.
    bool followRoom(const Room& room, bool nearFloor, double shift[3]);
    // Moves every room and opening into the frame of `room` (null: the
    // world's), z counted from its floor when atFloor. shift is taken from
    // anchor's top corner, which should be near the positions to keep.
    void moveToFrame(const Room* room, bool atFloor, const Room& anchor, double shift[3]);
    // A built room's files read again: waits for a layout worker that is
    // reading the room's listing, hands the room its new files and, on the
    // size layout, lays it out again at once (the rooms below it move
    // with their openings). Its folder's total changed with them, so every
    // room above it on the size layout is laid out again over the next
    // frames, as when totals arrive (relayOutSome keeps the eye in place).
    void replaceFiles(Room& room, DirEntryArray files);
    // The same with the folder's subfolders too (Room::replaceListing):
    // openings come and go, and the rooms below move with them. `eye` is
    // kept at its place in its room: `shift` is what the camera must move
    // by (true when it must).
    bool replaceListing(Room& room, DirEntryArray files, const DirEntryArray& subfolders, const Vector3& eye,
                        double shift[3]);

    // --- The layout every room follows (world/RoomLayout.h) ---

    // A folder's bytes by `measure` for the size layout, by its path (ending
    // with "/"): true with its total, counted true when that is the scan's
    // total of everything below it and false for a provisional value; false
    // when nothing is known (the tree then counts the files of its room
    // when built, else none).
    using FolderBytes =
        std::function<bool(const std::string& folderPath, SizeMeasure measure, uint64_t& bytes, bool& counted)>;
    void setFolderBytes(FolderBytes bytes) { folderBytes_ = std::move(bytes); }
    RoomLayout layout() const { return layout_; }
    // Switches the layout of every room, between frames. The room holding
    // `eye` (its place in the current frame) comes first, and `shift` is
    // what the camera and whatever keeps frame positions must move by to
    // keep the eye at the same place relative to that room; false when
    // nothing moved. To the grid every room goes at once; to the size
    // layout the eye's room and rooms up to kRelayoutEntriesPerFrame
    // entries go at once and the rest over the next frames (relayOutSome).
    bool setLayout(RoomLayout layout, const Vector3& eye, double shift[3]);
    // The scan's totals have come (or changed): every room laid out by size
    // from provisional bytes is laid out again over the next frames.
    void totalsArrived();
    // Which size the size layout goes by (apparent size at first). A change
    // lays every room on the size layout out again over the next frames,
    // as totals arriving do (relayOutSome keeps the eye in place).
    void setSizeMeasure(SizeMeasure measure);
    SizeMeasure sizeMeasure() const { return measure_; }
    // Once a frame, before drawing: lays out again some of the rooms
    // waiting for it, the eye's first, up to kRelayoutEntriesPerFrame
    // entries; a room of more entries is laid out on a worker thread and
    // taken in on the first frame after it is done. Same shift as setLayout.
    bool relayOutSome(const Vector3& eye, double shift[3]);
    // A point's room and its place in it as shares of the box, so that it
    // can be found again after the rooms are laid out again (placeOf gives
    // where it is then; a point in no room stays where it was).
    struct EyeAnchor {
        const Room* room = nullptr;
        double share[3] = {0, 0, 0};
    };
    EyeAnchor anchorOf(const Vector3& point) const;
    Vector3 placeOf(const EyeAnchor& anchor, const Vector3& point) const;
    // Rooms still waiting to be laid out again (the worker's included).
    size_t relayoutsPending() const { return pending_.size() + (worker_.valid() ? 1 : 0); }
    // Entries (files and subfolders) one frame lays out: SquarifiedLayout
    // takes about 350 instructions an entry, so this keeps a frame's share
    // to a few milliseconds.
    static constexpr size_t kRelayoutEntriesPerFrame = 8192;
    // The bytes the size layout gives each of room's subfolders; true when
    // all of them are the scan's totals.
    bool folderBytesOf(const Room& room, std::vector<uint64_t>& bytes) const;

    // Null: the world's frame.
    const Room* frameRoom() const { return frameRoom_; }
    bool frameAtFloor() const { return frameAtFloor_; }
    // A position given in the current frame, in the world's frame (exact
    // while the frame is the world's).
    Vector3 worldPosition(const Vector3& framePosition) const;

private:
    // A room built from a path and the bounds it was built with (world
    // frame): the top of one tree of rooms, from which moving the frame
    // lays the rest out again.
    struct TreeTop {
        Room* room;
        Vector3 boundsMin;  // x/y minimum and the top
        Vector3 boundsMax;  // x/y maximum
    };
    void placeWorldFrame();
    void placeRoomFrame(const Room& frame, bool atFloor);
    // Every box and opening again in the current frame, after layouts changed.
    void placeAgain();
    bool shiftFor(const EyeAnchor& anchor, const Vector3& eye, double shift[3]) const;
    void layOutRoom(Room& room);
    // Queues the rooms above `room` on the size layout to be laid out
    // again, top down (relayOutSome wants parents before children).
    void queueRoomsAbove(const Room& room);

    std::vector<std::unique_ptr<Room>> rooms_;  // ownership, in registration order
    Room* firstRoom_ = nullptr;                 // newest; the walk goes on through Room::nextRoom
    Room* startRoom_ = nullptr;
    size_t builds_ = 0;
    uint64_t listingChanges_ = 0;        // listings read again (replaceFiles)
    uint64_t placements_ = 0;            // rooms laid out or placed again
    std::function<bool()> stopAsked_;    // empty: never
    std::vector<TreeTop> treeTops_;      // registration order
    const Room* frameRoom_ = nullptr;    // null: the world's frame
    bool frameAtFloor_ = false;          // z counts from frameRoom_'s floor, not its top
    double frameOrigin_[3] = {0, 0, 0};  // the frame's origin in the world's frame, world units
    RoomLayout layout_ = RoomLayout::Grid;
    SizeMeasure measure_ = SizeMeasure::Apparent;
    FolderBytes folderBytes_;
    std::vector<Room*> pending_;              // rooms to lay out again by size, oldest request first
    std::unordered_set<const Room*> queued_;  // the rooms of pending_
    // A large room being laid out on a worker: the room, whether its bytes
    // were all counted, and the cells to come. Declared after rooms_, so it
    // is waited for before any room goes.
    Room* workerRoom_ = nullptr;
    bool workerCounted_ = false;
    SizeMeasure workerMeasure_ = SizeMeasure::Apparent;  // what the worker's cells go by
    std::future<std::vector<float>> worker_;
};
