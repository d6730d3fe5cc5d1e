// The Scene's GL side: texture, colour and scissor requests handed to the GL
// state cache, and the drawing of one frame.
#include <GL/gl.h>

#include <algorithm>
#include <cstring>

#include "render/Scene.h"

#include "render/RoomPainter.h"
#include "world/RoomTree.h"

#include "gl/GlState.h"
#include "gl/ViewConstants.h"

#include "camera/Camera.h"
#include "geometry/Matrix.h"
#include "geometry/ViewVolume.h"
#include "geometry/VisibleRegion.h"
#include "world/Portal.h"
#include "world/Room.h"

void Scene::bindTexture(uint32_t texture) { gl_.bindTexture(texture); }

void Scene::forgetGlState() { gl_.forget(); }

void Scene::setColour(uint16_t index) {
    if (index >= colourCount_) return;
    gl_.setColour(&colours_[size_t(index) * 3]);
}

uint32_t Scene::boundTexture() const {
    const GlState& gl = gl_;
    return gl.textureKnown() ? gl.boundTexture() : 0;
}

uint16_t Scene::currentColour() const {
    const GlState& gl = gl_;
    if (!gl.colourKnown() || gl.colour()[3] != 1.0f) return 0xFFFF;
    for (uint16_t i = 0; i < colourCount_; ++i) {
        const float* c = &colours_[size_t(i) * 3];
        if (c[0] == gl.colour()[0] && c[1] == gl.colour()[1] && c[2] == gl.colour()[2]) return i;
    }
    return 0xFFFF;
}

// A binning rasterizer such as llvmpipe keeps every draw of a frame queued
// until a flush. The first frame of a big tree sends hundreds of thousands of
// blocks: handing them over every few hundred surfaces lets the rasterizer
// threads work while this thread lists and lays out the next rooms, and
// bounds the memory the queued frame holds. A frame that only draws what is
// built has no listing to overlap, and each hand-over ends a binned scene
// the driver then sets up, rasterizes tile by tile and keeps memory for:
// such a frame is cut only every kSteadyFlushSurfaces. Nothing on screen
// changes. A view heavier than that (the last frame sent more) goes every
// kHeavyFlushSurfaces, so that the rasterizer does not wait for the whole
// frame's traversal before it starts; so does a frame that has already
// sent more than kSteadyFlushSurfaces (the first of a heavy view, which
// otherwise costs much more than the same view drawn again).
void Scene::surfacesQueued(size_t count, size_t draws) {
    // Rooms are built only while a frame is drawn.
    if (inFrame_ && rooms_.builds() != buildsBefore_) builtThisFrame_ = true;
    queuedSurfaces_ += count;
    frameSurfaces_ += count;
    queuedDraws_ = builtThisFrame_ ? queuedDraws_ + draws : 0;
    if (queuedDraws_ >= kFinishDraws) {
        glFinish();
        queuedSurfaces_ = 0;
        queuedDraws_ = 0;
        return;
    }
    const bool heavy = lastFrameSurfaces_ > kSteadyFlushSurfaces || frameSurfaces_ > kSteadyFlushSurfaces;
    const size_t steady = heavy ? kHeavyFlushSurfaces : kSteadyFlushSurfaces;
    if (queuedSurfaces_ < (builtThisFrame_ ? kFlushSurfaces : steady)) return;
    glFlush();
    queuedSurfaces_ = 0;
}

void Scene::setScissor(const PixelBox& box) { gl_.setScissor(box.x, box.y, box.width, box.height); }

PixelBox Scene::scissorBox() const {
    const GlState& gl = gl_;
    if (!gl.scissorKnown()) return PixelBox{-(1 << 29), -(1 << 29), 1 << 30, 1 << 30};
    return PixelBox{gl.scissor()[0], gl.scissor()[1], gl.scissor()[2], gl.scissor()[3]};
}

// Draws the room that holds the eye (or the start room, or the newest room),
// scaled so that it is always kDrawnRoomWidth units wide in eye space: the
// scale acts about the eye, so it moves nothing on screen and only sets the
// depths the projection and the fog see. The viewport, the projection and
// the modelview are loaded from the values the culling works with.
// The scale's matrix times the inverse pose: the pose's first three rows
// scaled, each element rounded once, as GL's own scale and product give
// them (WindowViewTest compares the two).
void Scene::frameModelview(float scale, const Matrix& worldToEye, float out[16]) {
    const float* v = worldToEye.data();
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            out[column * 4 + row] = row < 3 ? scale * v[column * 4 + row] : v[column * 4 + row];
}

void Scene::drawFrame(const Camera& camera, DirectoryReader& reader) {
    const Vector3 eye(camera.eyePosition());
    Room* room = rooms_.roomAt(eye);
    if (!room && !drawAll_) room = rooms_.buildRoomHoldingEye(eye, reader);
    if (!room) room = rooms_.startRoom();
    if (!room) room = rooms_.firstRoom();
    if (!room) return;

    inFrame_ = true;
    builtThisFrame_ = false;
    buildsBefore_ = rooms_.builds();
    // The last frame's end (its swap, or the wait before a screenshot's)
    // handed everything over: a frame under the steady threshold is never
    // cut, wherever the count stood.
    queuedSurfaces_ = 0;
    lastFrameSurfaces_ = frameSurfaces_;
    frameSurfaces_ = 0;
    const float scale = kDrawnRoomWidth / room->extent(0);
    frameEye_ = eye;
    drawnWidth_ = room->extent(0);
    Matrix worldToEye(camera.data());
    worldToEye.invertRigid();
    float modelview[16];
    frameModelview(scale, worldToEye, modelview);
    windowView_.load();
    glPushMatrix();
    glLoadMatrixf(modelview);
    const ViewVolume view(modelview, windowView_.projection, windowView_.viewport);
    frameView_ = &view;
    marksKeepable_ = true;
    if (drawAll_) {
        // The eye-space frustum goes down unchanged: portal corners are
        // tested against its planes as they stand.
        RoomPainter(*this).draw(*room, camera.frustum(), reader);
        if (marksShown()) drawMarksBelow(*room, view, 0);
    } else {
        drawCulled(camera, *room, view, reader);
    }
    glPopMatrix();
    drawQueuedLabels();
    drawSearchMark(view);
    depthReadThisFrame_ = false;
    frameView_ = nullptr;
    flatUntilBuilt_.clear();
    inFrame_ = false;
}

Scene::~Scene() {
    if (stillList_ != 0) glDeleteLists(stillList_, 1);
}

void Scene::setReplayStill(bool on) {
    replayStill_ = on;
    stillKept_ = false;
    quietRun_ = 0;
}

// A kept list holds every GL command of the rooms' drawing, state changes
// included: the cache is forgotten before it is made, so each state the
// drawing asks for goes into the list rather than being taken as already
// set. What a list cannot hold (the client arrays' switch, pixel-store
// alignments, a depth read, a flush) is either set at once as the list is
// made, or does not happen in a frame that may be kept.
void Scene::drawCulled(const Camera& camera, Room& room, const ViewVolume& view, DirectoryReader& reader) {
    if (!replayStill_) {
        drawVisibleFrom(room, frameEye_, view, reader);
        return;
    }
    StillFrameKey key;
    std::memcpy(key.pose, camera.data(), sizeof key.pose);
    key.room = &room;
    key.view = windowView_;
    key.options = options_;
    key.layout = rooms_.layout();
    key.treeChanges = rooms_.changes();
    key.totalsRevision = totalsRevision_;
    if (stillKept_ && key == stillKey_) {
        glCallList(stillList_);
        GlState after = stillEndState_;
        after.forgetUnlisted();
        gl_ = after;
        frameSurfaces_ = stillSurfaces_;
        ++replayedFrames_;
        return;
    }
    const bool sameKey = key == stillKey_;
    const bool keep = sameKey && quietRun_ >= kQuietFramesBeforeKeeping;
    // The size layout's frames are kept whole, handed over part-way or
    // not (a flush is done at once, never listed) and with the size frames
    // of its rooms, as long as those are keepable: its steady view sends
    // tens of thousands of blocks, which the list spares walking again.
    // Such a frame is listed first and then called: drawn while it was
    // listed, the driver coloured some of its blocks wrongly (a view over
    // the size layout's files, SizeLayoutStillFrameTest), where the list
    // called draws them right. A frame listed that way draws nothing until
    // it is called: a depth read in it (which keeps it from being replayed)
    // finds nothing of it drawn and hides less, never more.
    const bool sizeLayout = rooms_.layout() == RoomLayout::Size;
    stillKept_ = false;
    if (keep) {
        if (stillList_ == 0) stillList_ = glGenLists(1);
        gl_.forget();
        glNewList(stillList_, sizeLayout ? GL_COMPILE : GL_COMPILE_AND_EXECUTE);
    }
    drawVisibleFrom(room, frameEye_, view, reader);
    const bool inOnePiece = lastFrameSurfaces_ <= kSteadyFlushSurfaces && frameSurfaces_ <= kSteadyFlushSurfaces;
    const bool marksQuiet = sizeLayout ? marksKeepable_ : !marksShown() && !options_.sizeMode;
    const bool quiet = rooms_.changes() == key.treeChanges && deferredBuilds_ == 0 && !depthReadThisFrame_ &&
                       (inOnePiece || sizeLayout) && marksQuiet;
    if (keep) {
        glEndList();
        if (sizeLayout) glCallList(stillList_);
        stillEndState_ = gl_;
        stillSurfaces_ = frameSurfaces_;
        stillKept_ = quiet;
    }
    stillKey_ = key;
    quietRun_ = quiet ? (sameKey ? quietRun_ + 1 : 1) : 0;
}

// The region starts as the whole viewport; it narrows through openings only
// when the eye looks down into the room from inside its column with floors
// on.
void Scene::drawVisibleFrom(Room& room, const Vector3& eye, const ViewVolume& view, DirectoryReader& reader) {
    VisibleRegion region;
    if (options_.portalStencil && room.columnHoldsAbove(eye)) {
        region.throughOpenings = view.viewportRect();
        const Vector3& lo = room.minCorner();
        const Vector3& hi = room.maxCorner();
        region.nearPiece = view.nearRectangle().keptInColumn(lo.x, lo.y, hi.x, hi.y);
    } else {
        region.anyWay = view.viewportRect();
    }
    buildsBelowCutLeft_ = kBuildsBelowCutPerFrame;
    sizeBuildSpent_ = 0;
    sizeBuildsTaken_ = 0;
    deferredBuilds_ = 0;
    gl_.apply(GlState::kScissorOn);
    slits_.clear();
    belowCut_.clear();
    belowCutHidden_ = 0;
    belowCutWallsHidden_ = 0;
    RoomPainter(*this).drawVisible(room, view, region, reader, slits_);
    drawBelowCut(view);
    // A seam slit that holds a single pixel centre shows at most that pixel
    // of what lies behind; one that runs along a pixel row or column (a box
    // edge seen square on, as when looking straight down) shows a line. The
    // rooms already built are drawn again behind such lines; no folder is
    // read for what only a slit shows.
    slits_.erase(
        std::remove_if(slits_.begin(), slits_.end(), [](const ScreenRect& r) { return r.x0 == r.x1 && r.y0 == r.y1; }),
        slits_.end());
    if (slits_.size() >= kSeamsBeforeDepthRead && !depthReadThisFrame_) {
        ScreenRect lines;
        for (const ScreenRect& r : slits_) lines = lines.united(r);
        depthTiles_.read(lines.pixels().intersected(view.viewportRect().pixels()));
        depthReadThisFrame_ = true;
    }
    if (!slits_.empty()) RoomPainter(*this).drawThroughSlits(room, view, slits_, 0, slits_.size());
    gl_.apply(GlState::kScissorOff);
}

bool Scene::marksShown() const {
    return options_.showNames || options_.sizeMode || rooms_.layout() == RoomLayout::Size;
}

void Scene::buildWithinBudget(const Room& room, Portal& opening, bool onlyBelowCut, DirectoryReader& reader) {
    if (room.layout() != RoomLayout::Size) {
        if (!onlyBelowCut || takeBuildBelowCut()) rooms_.buildChild(opening, reader);
        return;
    }
    const bool budgetLeft = sizeBuildsTaken_ == 0 || sizeBuildSpent_ < kSizeBuildEntriesPerFrame;
    if (!budgetLeft || (onlyBelowCut && !takeBuildBelowCut())) {
        if (!budgetLeft) ++deferredBuilds_;
        flatUntilBuilt_.insert(&opening);
        return;
    }
    ++sizeBuildsTaken_;
    rooms_.buildChild(opening, reader);
    const Room* built = opening.childRoom();
    if (built && built->layout() == RoomLayout::Size)
        sizeBuildSpent_ += kSizeBuildRoomEntries + built->files().size() + built->subfolders().size();
}

bool Scene::opensFlat(const Room& room, const Portal& portal) const {
    if (!frameView_ || room.layout() != RoomLayout::Size) return false;
    if (!flatUntilBuilt_.empty() && !portal.hasChildRoom() && flatUntilBuilt_.count(&portal) != 0) return true;
    const Vector3& n = portal.nearCorner();
    const Vector3& f = portal.farCorner();
    const double xs[2] = {n.x, f.x};
    const double ys[2] = {n.y, f.y};
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    for (int c = 0; c < 4; ++c) {
        double clip[4];
        frameView_->clipOf(xs[c & 1], ys[c >> 1], n.z, clip);
        double wx = 0.0, wy = 0.0;
        if (!frameView_->clipToWindow(clip, wx, wy)) return false;
        x0 = c == 0 ? wx : std::min(x0, wx);
        x1 = c == 0 ? wx : std::max(x1, wx);
        y0 = c == 0 ? wy : std::min(y0, wy);
        y1 = c == 0 ? wy : std::max(y1, wy);
    }
    return std::min(x1 - x0, y1 - y0) < double(kFlatOpeningPixels);
}

bool Scene::defersBelowCut() const { return !marksShown(); }

void Scene::deferBelowCut(const Room& room, const ScreenRect& rect, const ScreenRect& drawn) {
    const Vector3& lo = room.minCorner();
    const Vector3& hi = room.maxCorner();
    const float dx = std::max({lo.x - frameEye_.x, 0.0f, frameEye_.x - hi.x});
    const float dy = std::max({lo.y - frameEye_.y, 0.0f, frameEye_.y - hi.y});
    const float dz = std::max({lo.z - frameEye_.z, 0.0f, frameEye_.z - hi.z});
    belowCut_.push_back({&room, rect, drawn.innerPixels(), dx * dx + dy * dy + dz * dz});
}

// Where the near plane cuts a floor away, the eye looks between the rooms
// below it, and a whole tree can lie in view down there, thousands of walls
// deep (far more fill than the rest of the frame). Those rooms are
// seen from outside: only their walls can show, and the seams along their
// edges (through which the full drawing shows their inside; the seam pass
// draws that). They are drawn nearest first; once the nearest few are in,
// the depth buffer is read back, and a room whose box lies behind every
// stored depth where it could show has no fragment that would pass the
// depth test: it is passed over. A room also seen through its openings (the
// one under the eye, its children) has had its walls drawn there already,
// at the very depths they would have again: before the read its walls
// would be drawn whole over the screen for nothing (at the end of a descent
// into a big tree, as much fill as the rest of the frame), after it
// the wall test passes over those pixels. Such rooms wait for the read.
void Scene::drawBelowCut(const ViewVolume& view) {
    std::stable_sort(belowCut_.begin(), belowCut_.end(),
                     [](const BelowCutRoom& a, const BelowCutRoom& b) { return a.distance < b.distance; });
    // The nearest kBelowCutBeforeDepthRead rooms seen from outside only go
    // first, the others after them as they stood.
    size_t before = 0, end = 0;
    while (end < belowCut_.size() && before < kBelowCutBeforeDepthRead) {
        if (belowCut_[end].sent.width == 0) ++before;
        ++end;
    }
    std::stable_partition(belowCut_.begin(), belowCut_.begin() + ptrdiff_t(end),
                          [](const BelowCutRoom& r) { return r.sent.width == 0; });
    for (size_t i = 0; i < belowCut_.size(); ++i) {
        const BelowCutRoom& r = belowCut_[i];
        if (i == before) {
            depthTiles_.read(view.viewportRect().pixels());
            depthReadThisFrame_ = true;
        }
        if (i >= before) {
            const Vector3& lo = r.room->minCorner();
            const Vector3& hi = r.room->maxCorner();
            if (depthTiles_.hides(view.projectBox(lo, hi).intersected(r.rect).pixels(), view.nearestDepth(lo, hi))) {
                ++belowCutHidden_;
                continue;
            }
        }
        wallsSent_ = r.sent;
        belowCutWallsHidden_ += size_t(RoomPainter(*this).drawOutsideWalls(*r.room, view, r.rect, slits_));
        wallsSent_ = PixelBox();
    }
}

bool Scene::wallRange(const Room& room, float& zLow, float& zHigh) const {
    if (!rooms_.frameRoom()) return false;
    const float reach = kWallReachWidths * drawnWidth_;
    if (!(room.extent(2) > 4.0f * reach)) return false;
    zLow = std::max(room.minCorner().z, frameEye_.z - reach);
    zHigh = std::min(room.maxCorner().z, frameEye_.z + reach);
    return true;
}
