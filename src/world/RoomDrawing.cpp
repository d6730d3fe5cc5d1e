// Room drawing: the rooms behind its openings, then its stencil-cut floor,
// walls and blocks, either all of it (the draw-everything frame) or only
// what can cover a pixel of the view.
#include "world/Room.h"

#include <GL/gl.h>

#include <algorithm>

#include "geometry/ConvexPolygon.h"
#include "geometry/Frustum.h"
#include "geometry/ScreenRect.h"
#include "geometry/ViewVolume.h"
#include "geometry/VisibleRegion.h"
#include "input/DisplayFlags.h"
#include "render/DisplayLists.h"
#include "render/Scene.h"
#include "world/BlockGrid.h"

namespace {

// One batch of blocks as a vertex array (texture coordinates, then
// position, per vertex), filled and drawn in the room's local frame. One
// buffer serves every room: drawing is single-threaded and not re-entered
// while a batch is being filled.
const size_t kBatchBlocks = 256;
// Blocks of a batch that weigh as much in the driver as one panel's draw
// (a batch's vertices against a panel's call state, roughly).
const size_t kBlocksPerDrawWeight = 16;
float batchVertices[kBatchBlocks * kBlockMeshVertices * kBlockMeshFloats];

// Draws the first `blocks` blocks of the batch with the Scene's block
// texture and colour, then leaves the client arrays off again.
void drawBatch(Scene& scene, size_t blocks) {
    scene.bindTexture(scene.blockTexture());
    scene.setColour(scene.blockColour());
    const GLsizei stride = GLsizei(kBlockMeshFloats * sizeof(float));
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, batchVertices);
    glVertexPointer(3, GL_FLOAT, stride, batchVertices + 2);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(blocks * kBlockMeshVertices));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

// Whether a block at p (room-local) of the given size can cover a pixel
// centre of rect: its mesh spans half its size across and its full size up
// (the mesh's y, the room's y axis).
bool blockMayShow(const Vector3& p, float s, const Vector3& centre, const Vector3& half,
                  const ViewVolume& view, const ScreenRect& rect) {
    const Vector3 lo(centre.x + (p.x - 0.5f * s) * half.x, centre.y + (p.y - s) * half.y,
                     centre.z + (p.z - 0.5f * s) * half.z);
    const Vector3 hi(centre.x + (p.x + 0.5f * s) * half.x, centre.y + (p.y + s) * half.y,
                     centre.z + (p.z + 0.5f * s) * half.z);
    return view.projectBox(lo, hi).intersected(rect).coversPixelCentre();
}

bool openingCoversPixel(const ViewVolume& view, const Portal& portal, const ScreenRect& rect) {
    const Vector3& n = portal.nearCorner();
    const Vector3& f = portal.farCorner();
    const Vector3 quad[4] = {Vector3(n.x, n.y, n.z), Vector3(f.x, n.y, n.z), Vector3(f.x, f.y, n.z),
                             Vector3(n.x, f.y, n.z)};
    return view.projectPolygon(quad, 4).intersected(rect).coversPixelCentre();
}

}  // namespace

// Every block is the Scene's block mesh moved and scaled, so blocks are sent
// up to kBatchBlocks at a time, already placed, as one draw: per block the
// driver otherwise handles four matrix calls and a draw of its own, which
// was most of a frame's time on a large tree. Same triangles, texture and
// colour, in the same order (newest first), each block placed from its
// index in the listing as it is sent. When the Scene has no block mesh
// (list 0), each block goes through FileBlock::draw on its own.
size_t Room::drawBlocks(Scene& scene, const ViewVolume* view, const ScreenRect& rect) const {
    const float* mesh = blockMesh();
    // The local frame maps onto the box: world = centre + local x half extent.
    const Vector3 half(extent(0) * 0.5f, extent(1) * 0.5f, extent(2) * 0.5f);
    const BlockGrid grid(files_.size());
    const bool batched = scene.blockList() != 0;
    size_t drawn = 0;
    size_t filled = 0;
    auto send = [&]() {
        if (filled > 0) drawBatch(scene, filled);
        filled = 0;
    };
    for (size_t k = files_.size(); k-- > 0;) {
        const Vector3 at = grid.position(k);
        const float size = kBlockSize;
        if (view && !blockMayShow(at, size, centre_, half, *view, rect)) continue;
        ++drawn;
        if (!batched) {
            FileBlock(at, scene.blockColour(), scene.blockTexture(), size, files_[k].name.data(),
                      scene.blockList())
                .draw(scene);
            continue;
        }
        float* out = batchVertices + filled * kBlockMeshVertices * kBlockMeshFloats;
        for (int v = 0; v < kBlockMeshVertices; ++v, out += kBlockMeshFloats) {
            const float* in = mesh + v * kBlockMeshFloats;
            out[0] = in[0];
            out[1] = in[1];
            out[2] = at.x + size * in[2];
            out[3] = at.y + size * in[3];
            out[4] = at.z + size * in[4];
        }
        if (++filled == kBatchBlocks) send();
    }
    send();
    return drawn;
}

void Room::draw(const Frustum& frustum, Scene& scene, DirectoryReader& reader) {
    // The rooms below go into colour and depth first; the floor drawn later
    // covers them everywhere but inside the openings.
    for (auto it = portals_.rbegin(); it != portals_.rend(); ++it) {
        if (it->isVisible(frustum)) it->drawThrough(frustum, scene, reader);
    }
    drawSurfaces(scene, nullptr, ScreenRect());
}

void Room::drawVisible(const ViewVolume& view, const VisibleRegion& region, Scene& scene,
                       DirectoryReader& reader, std::vector<ScreenRect>& slits) {
    const bool floorOn = displayFlags.portalStencil;
    // Where the near plane has cut this room's floor away.
    ConvexPolygon cutAway;
    ScreenRect cutAwayAnyWay;
    if (floorOn && !region.nearPiece.empty()) {
        cutAway = region.nearPiece.keptWhere(0, 0, -1, double(floorZ()));
        if (!cutAway.empty()) cutAwayAnyWay = cutAwayBetweenOpenings(view, cutAway);
    }
    for (auto it = portals_.rbegin(); it != portals_.rend(); ++it) {
        const VisibleRegion behind = region.behindOpening(view, it->nearCorner(), it->farCorner(), floorOn,
                                                          cutAway, cutAwayAnyWay);
        if (!behind.showsAnything()) continue;
        if (!it->hasChildRoom() && (!behind.onlyBelowCut() || scene.takeBuildBelowCut()))
            it->buildChildRoom(reader, scene);
        if (!it->hasChildRoom()) continue;
        Room& child = *it->childRoom();
        child.drawVisible(view, behind, scene, reader, slits);
        if (!behind.throughOpenings.empty())
            child.addSeamSlits(view, behind.throughOpenings, slits);
    }
    // The children have set their own scissor; outside this room's region
    // its surfaces would be covered by the floors above it anyway.
    const ScreenRect bounds = region.bounds();
    scene.setScissor(bounds.pixels());
    drawSurfaces(scene, &view, bounds);
}

// Below the cut-away floor the view starts between the rooms: anything
// there may be seen from the side. The part of the cut inside the opening
// under the middle of the cut sees only that room; the rest (up to four
// strips around that opening) counts as any way, when it holds a pixel.
ScreenRect Room::cutAwayBetweenOpenings(const ViewVolume& view, const ConvexPolygon& cutAway) const {
    Vector3 middle;
    for (int i = 0; i < cutAway.count; ++i) {
        middle.x += cutAway.corners[i].x / float(cutAway.count);
        middle.y += cutAway.corners[i].y / float(cutAway.count);
    }
    const Portal* under = nullptr;
    for (const Portal& p : portals_)
        if (p.columnHolds(middle.x, middle.y)) under = &p;
    if (!under) return view.projectNearPiece(cutAway);
    const double x0 = under->nearCorner().x, x1 = under->farCorner().x;
    const double y0 = under->nearCorner().y, y1 = under->farCorner().y;
    const ConvexPolygon strips[4] = {
        cutAway.keptWhere(-1, 0, 0, x0),  // x <= x0
        cutAway.keptWhere(1, 0, 0, -x1),  // x >= x1
        cutAway.keptWhere(1, 0, 0, -x0).keptWhere(-1, 0, 0, x1).keptWhere(0, -1, 0, y0),  // y <= y0
        cutAway.keptWhere(1, 0, 0, -x0).keptWhere(-1, 0, 0, x1).keptWhere(0, 1, 0, -y1),  // y >= y1
    };
    ScreenRect rest;
    for (const ConvexPolygon& strip : strips) {
        const ScreenRect r = view.projectNearPiece(strip);
        if (r.coversPixelCentre()) rest = rest.united(r);
    }
    return rest;
}

// The walls stand a hair off square (the quarter turn is not exact), so
// along the box's twelve edges slits far thinner than a pixel open between
// a wall and the opening above it, the floor below it or the next wall.
// Where such a slit happens to hold a pixel centre, the eye sees past the
// box: whatever is there must be drawn, as the full drawing does.
void Room::addSeamSlits(const ViewVolume& view, const ScreenRect& clip,
                        std::vector<ScreenRect>& slits) const {
    // A margin over the widest slit the tilt opens: 2.3e-5 of the box's width.
    const float width = 3.0e-5f * std::max(extent(0), extent(1));
    const float xs[2] = {minCorner_.x, maxCorner_.x};
    const float ys[2] = {minCorner_.y, maxCorner_.y};
    const float zs[2] = {minCorner_.z, maxCorner_.z};
    for (float z : zs) {
        for (int side = 0; side < 2; ++side) {
            slits.reserve(slits.size() + 4);
            view.slitPixels(Vector3(xs[side], ys[0], z), Vector3(xs[side], ys[1], z), width, clip, slits);
            view.slitPixels(Vector3(xs[0], ys[side], z), Vector3(xs[1], ys[side], z), width, clip, slits);
        }
    }
    for (float x : xs)
        for (float y : ys) view.slitPixels(Vector3(x, y, zs[0]), Vector3(x, y, zs[1]), width, clip, slits);
}

void Room::drawThroughSlits(const ViewVolume& view, std::vector<ScreenRect>& rects, size_t first,
                            size_t last, Scene& scene) {
    for (auto it = portals_.rbegin(); it != portals_.rend(); ++it) {
        if (!it->hasChildRoom()) continue;
        const Vector3 lo(it->nearCorner().x, it->nearCorner().y, -VisibleRegion::kBottomless);
        const Vector3 hi(it->farCorner().x, it->farCorner().y, it->nearCorner().z);
        // The rectangles this column may show in go on top of the stack.
        const size_t mine = rects.size();
        for (size_t k = first; k < last; ++k)
            if (view.boxMayShow(lo, hi, rects[k])) rects.push_back(rects[k]);
        if (rects.size() > mine) it->childRoom()->drawThroughSlits(view, rects, mine, rects.size(), scene);
        rects.resize(mine);
    }
    ScreenRect bounds;
    for (size_t k = first; k < last; ++k) bounds = bounds.united(rects[k]);
    scene.setScissor(bounds.pixels());
    drawSurfaces(scene, &view, bounds);
}

void Room::drawSurfaces(Scene& scene, const ViewVolume* view, const ScreenRect& rect) const {
    const bool cutFloor = displayFlags.portalStencil;
    if (cutFloor) {
        // Mark every opening (seen or not) in the stencil only.
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        glDepthMask(GL_FALSE);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        for (auto it = portals_.rbegin(); it != portals_.rend(); ++it) {
            // An opening that covers no pixel centre marks nothing.
            if (view && !openingCoversPixel(*view, *it, rect)) continue;
            it->drawStencilQuad();
            scene.surfacesQueued(1);
        }
    }

    glPushMatrix();
    glTranslatef(centre_.x, centre_.y, centre_.z);
    glScalef(extent(0) * 0.5f, extent(1) * 0.5f, extent(2) * 0.5f);

    if (cutFloor) {
        // The floor passes only where nothing is marked (0 >= stored value),
        // and every marked or floor-covered pixel goes back to 0, so the
        // stencil is clean for the next room without ever being cleared.
        glDepthMask(GL_TRUE);
        glStencilFunc(GL_GEQUAL, 0, 0xFFFFFFFF);
        glStencilOp(GL_ZERO, GL_KEEP, GL_ZERO);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        panel(Floor).draw(scene);
        glDisable(GL_STENCIL_TEST);
    }

    for (int wall = WallMinX; wall <= WallMinY; ++wall) panel(wall).draw(scene);
    const size_t blocksDrawn = drawBlocks(scene, view, rect);
    glPopMatrix();
    // Batched blocks reach the driver up to kBatchBlocks to a draw, but the
    // driver keeps a copy of each batch's vertices: for what it holds, a
    // batch weighs one draw per kBlocksPerDrawWeight blocks.
    const size_t blockDraws = scene.blockList() != 0
                                  ? (blocksDrawn + kBlocksPerDrawWeight - 1) / kBlocksPerDrawWeight
                                  : blocksDrawn;
    scene.surfacesQueued(PanelCount + blocksDrawn, PanelCount + blockDraws);
}
