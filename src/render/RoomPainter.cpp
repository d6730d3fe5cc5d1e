// Room painting: the rooms behind its openings, then its stencil-cut floor,
// walls and blocks, either all of it (the draw-everything frame) or only
// what can cover a pixel of the view.
#include "render/RoomPainter.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "geometry/ConvexPolygon.h"
#include "geometry/Frustum.h"
#include "geometry/ScreenRect.h"
#include "geometry/ViewVolume.h"
#include "geometry/VisibleRegion.h"
#include "gl/DepthTiles.h"
#include "gl/DisplayLists.h"
#include "gl/GlState.h"
#include "render/Scene.h"
#include "world/BlockGrid.h"
#include "world/FileKind.h"
#include "world/Room.h"
#include "world/RoomTree.h"

namespace {

// Blocks of a batch that weigh as much in the driver as one panel's draw
// (a batch's vertices against a panel's call state, roughly).
const size_t kBlocksPerDrawWeight = 16;
// Floats of one block in a batch.
const size_t kBlockFloats = size_t(kBlockMeshVertices) * kBlockMeshFloats;
// How many pixels past its rect a room may cover on screen and still be
// drawn without a scissor of its own (Room::scissorFor): what it spills is
// drawn and then covered, which costs less than the scissor changes it
// saves over a wide range of thresholds (docs/rendering.md).
const long kScissorSpillPixels = 1024;
// A box narrower than this on screen (pixels) has seams (kSeamWidth of its
// width) within DepthTiles::kEdgeSlack of its walls.
const float kSeamWidth = 3.0e-5f;
const float kSeamHiddenPixels = float(DepthTiles::kEdgeSlack / kSeamWidth);

// Draws the first `blocks` blocks of the batch at `batchVertices` with the Scene's
// block texture and colour, from the client arrays (left on for the next
// batch).
void drawBatch(Scene& scene, const float* batchVertices, size_t vertices, const float* rgb = nullptr) {
    scene.bindTexture(scene.blockTexture());
    if (rgb)
        scene.gl().setColour(rgb);
    else
        scene.setColour(scene.blockColour());
    const GLsizei stride = GLsizei(kBlockMeshFloats * sizeof(float));
    scene.gl().apply(GlState::kBlocks);
    glTexCoordPointer(2, GL_FLOAT, stride, batchVertices);
    glVertexPointer(3, GL_FLOAT, stride, batchVertices + 2);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices));
}

// One vertex of the block mesh scaled by (sx, sy, sz) and moved to `at`,
// its texture coordinates as they are.
void placeMeshVertex(const float* in, const Vector3& at, float sx, float sy, float sz, float* out) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = at.x + sx * in[2];
    out[3] = at.y + sy * in[3];
    out[4] = at.z + sz * in[4];
}

// The block mesh is a convex solid of eight triangles, one a side of its
// middle on each axis: each triangle's outward normal has the signs of the
// sums of its corners. For a mesh stretched to reach r on each axis from
// its middle, triangle t lies on the plane sum(sign[t][a] * x[a] / r[a]) = 1.
struct MeshFaces {
    float sign[kBlockMeshVertices / 3][3];
    MeshFaces() {
        const float* mesh = blockMesh();
        for (int t = 0; t < kBlockMeshVertices / 3; ++t)
            for (int a = 0; a < 3; ++a) {
                float sum = 0.0f;
                for (int v = 0; v < 3; ++v) sum += mesh[(3 * t + v) * kBlockMeshFloats + 2 + a];
                sign[t][a] = sum > 0.0f ? 1.0f : -1.0f;
            }
    }
};

// A triangle whose plane the eye lies within this share of the block's
// reach of is kept: edge-on, it covers a sliver of pixels at most, and
// rounding must not take a front face for a back one.
const float kEdgeOnMargin = 1e-3f;

// The triangles of the stretched mesh around `at` that face `eye` (local
// units, the mesh's own axes), copied placed into `out`; returns how many
// vertices were written. A convex solid's other triangles lie behind these
// wherever the near plane leaves its front whole, so they cover nothing.
size_t placeFacingTriangles(const float* mesh, const MeshFaces& faces, const Vector3& at, const Vector3& reach,
                            const Vector3& eye, float* out) {
    const float toEye[3] = {(eye.x - at.x) / reach.x, (eye.y - at.y) / reach.y, (eye.z - at.z) / reach.z};
    size_t written = 0;
    for (int t = 0; t < kBlockMeshVertices / 3; ++t) {
        const float* sign = faces.sign[t];
        if (sign[0] * toEye[0] + sign[1] * toEye[1] + sign[2] * toEye[2] <= 1.0f - kEdgeOnMargin) continue;
        for (int v = 3 * t; v < 3 * t + 3; ++v, ++written, out += kBlockMeshFloats)
            placeMeshVertex(mesh + v * kBlockMeshFloats, at, 2.0f * reach.x, reach.y, 2.0f * reach.z, out);
    }
    return written;
}

// One block of the batch: the shared mesh scaled by (sx, sy, sz) and moved
// to `at`, texture coordinates as they are.
void placeBlockMesh(const float* mesh, const Vector3& at, float sx, float sy, float sz, float* out) {
    for (int v = 0; v < kBlockMeshVertices; ++v, out += kBlockMeshFloats)
        placeMeshVertex(mesh + v * kBlockMeshFloats, at, sx, sy, sz, out);
}

// Whether the box (world units), `projected` on screen by `view`, can cover
// a pixel centre of rect and, after the frame's depth read, pass the depth
// test at one (within GL's scissor).
bool boxMayCover(const Vector3& lo, const Vector3& hi, const ScreenRect& projected, const ViewVolume& view,
                 const ScreenRect& rect, const Scene& scene) {
    const ScreenRect onScreen = projected.intersected(rect);
    if (!onScreen.coversPixelCentre()) return false;
    const DepthTiles* drawn = scene.depthRead();
    return !drawn || !drawn->hides(onScreen.pixels().intersected(scene.scissorBox()), view.nearestDepth(lo, hi));
}

// The same, projecting the box by `view`.
bool boxMayCover(const Vector3& lo, const Vector3& hi, const ViewVolume& view, const ScreenRect& rect,
                 const Scene& scene) {
    return boxMayCover(lo, hi, view.projectBox(lo, hi), view, rect, scene);
}

// Whether that block can cover a pixel centre of rect and, after the
// frame's depth read, pass the depth test there (within GL's scissor).
bool blockMayShow(const Vector3& p, float s, const LocalFrame& frame, const ViewVolume& view, const ScreenRect& rect,
                  const Scene& scene) {
    Vector3 lo, hi;
    frame.blockBox(p, s, lo, hi);
    return boxMayCover(lo, hi, view, rect, scene);
}

// Whether the triangle (window coordinates of corners c) may cover one of
// the pixel centres of box: no edge has every centre of the box beyond it
// by more than the margin a rasterizer's snapping leaves.
bool triangleMayCover(const double* wx, const double* wy, const uint8_t* c, const PixelBox& box) {
    const double cx[2] = {box.x + 0.5, box.x + box.width - 0.5};
    const double cy[2] = {box.y + 0.5, box.y + box.height - 0.5};
    for (int e = 0; e < 3; ++e) {
        const int a = c[e], b = c[(e + 1) % 3], o = c[(e + 2) % 3];
        const double nx = wy[a] - wy[b], ny = wx[b] - wx[a];
        const double inward = nx * (wx[o] - wx[a]) + ny * (wy[o] - wy[a]);
        if (inward == 0.0) continue;  // no area: the bounds decided
        const double sign = inward > 0.0 ? 1.0 : -1.0;
        // The box corner furthest to the triangle's side of this edge.
        const double reach = sign * nx * (sign * nx > 0.0 ? cx[1] - wx[a] : cx[0] - wx[a]) +
                             sign * ny * (sign * ny > 0.0 ? cy[1] - wy[a] : cy[0] - wy[a]);
        if (reach < -double(ScreenRect::kCentreMargin) * std::sqrt(nx * nx + ny * ny)) return false;
    }
    return true;
}

// The walls in PanelIndex order.
constexpr std::array<int, 4> kWallsInOrder = {Room::WallMinX, Room::WallMaxX, Room::WallMaxY, Room::WallMinY};

}  // namespace

void RoomPainter::drawStencilQuad(const Portal& portal) {
    const Vector3& n = portal.nearCorner();
    const Vector3& f = portal.farCorner();
    glBegin(GL_QUADS);
    glVertex3f(n.x, n.y, n.z);
    glVertex3f(n.x, f.y, n.z);
    glVertex3f(f.x, f.y, n.z);
    glVertex3f(f.x, n.y, n.z);
    glEnd();
}

namespace {

bool openingCoversPixel(const ViewVolume& view, const Portal& portal, const ScreenRect& rect) {
    const Vector3& n = portal.nearCorner();
    const Vector3& f = portal.farCorner();
    const Vector3 quad[4] = {Vector3(n.x, n.y, n.z), Vector3(f.x, n.y, n.z), Vector3(f.x, f.y, n.z),
                             Vector3(n.x, f.y, n.z)};
    return view.projectPolygon(quad, 4).intersected(rect).coversPixelCentre();
}

}  // namespace

// Colour before texture, both through the Scene's caches. As a square:
// the same corners and texture corners as the panel's mesh, whose texture
// coordinates and fog (linear in the eye's distance) run linearly across
// the square, so its inner edges add nothing to the picture but the
// rounding of what is interpolated.
void RoomPainter::drawWholePanel(const Panel& panel, bool asSquare) {
    glPushMatrix();
    glMultMatrixf(panel.placement().data());
    scene_.setColour(scene_.roomColour());
    scene_.bindTexture(scene_.roomTexture());
    if (asSquare) {
        glBegin(GL_TRIANGLE_STRIP);
        glTexCoord2f(0.0f, 0.0f);
        glVertex3f(-1.0f, -1.0f, 0.0f);
        glTexCoord2f(1.0f, 0.0f);
        glVertex3f(1.0f, -1.0f, 0.0f);
        glTexCoord2f(0.0f, 1.0f);
        glVertex3f(-1.0f, 1.0f, 0.0f);
        glTexCoord2f(1.0f, 1.0f);
        glVertex3f(1.0f, 1.0f, 0.0f);
        glEnd();
    } else {
        glCallList(scene_.roomList());
    }
    glPopMatrix();
}

// Texture and colour through the Scene's caches, then the shared mesh moved
// to the block's place and scaled to its size.
void RoomPainter::drawBlock(const Vector3& position, float size) {
    scene_.bindTexture(scene_.blockTexture());
    scene_.setColour(scene_.blockColour());
    glPushMatrix();
    glTranslatef(position.x, position.y, position.z);
    glScalef(size, size, size);
    glCallList(scene_.blockList());
    glPopMatrix();
}

// Every block is the Scene's block mesh moved and scaled, so blocks are sent
// up to kBatchBlocks at a time, already placed, as one draw: per block the
// driver otherwise handles four matrix calls and a draw of its own, which
// dominates a frame on a large tree. Same triangles, texture and
// colour, in the same order (newest first), each block placed from its
// index in the listing as it is sent. When the Scene has no block mesh
// (list 0), each block goes through drawBlock on its own.
// The size layout's blocks: the mesh stretched over each file's footprint,
// in its family's colour, batched while the colour stays the same. Same
// order (newest first) and the same test of what can show as the grid's;
// blocks under Scene::kFlatBlockPixels on screen are left out, and of a
// block wholly beyond the near plane only the triangles facing the eye are
// sent: a view over a treemap holds tens of thousands of blocks, and the
// rasterizer transforms and sets up every triangle it is sent, hidden or
// not.
size_t RoomPainter::drawSizeBlocks(const Room& room, const ViewVolume* view, const ScreenRect& rect) {
    static const MeshFaces faces;
    const float* mesh = blockMesh();
    const LocalFrame frame = room.localFrame();
    const bool batched = scene_.blockList() != 0;
    if (batched) batch_.resize(kBatchBlocks * kBlockFloats);
    // The frame's view, culled or not: which blocks are too small to draw,
    // and which of a block's triangles face the eye, must not depend on
    // which frame asks.
    const ViewVolume* sight = scene_.frameView();
    const Vector3& eye = scene_.frameEye();
    const Vector3 localEye((eye.x - frame.centre.x) / frame.half.x, (eye.y - frame.centre.y) / frame.half.y,
                           (eye.z - frame.centre.z) / frame.half.z);
    size_t drawn = 0;
    size_t filled = 0;  // vertices
    const float* colour = nullptr;
    auto send = [&]() {
        if (filled > 0) drawBatch(scene_, batch_.data(), filled, colour);
        filled = 0;
    };
    for (size_t k = room.files().size(); k-- > 0;) {
        const FileBlock block = room.sizeBlock(k);
        const Vector3& at = block.position();
        const Vector3& reach = block.reach();
        // Whether the block lies wholly beyond the near plane, where only
        // the triangles facing the eye can show.
        bool whole = true;
        if (sight) {
            Vector3 lo, hi;
            frame.reachBox(at, reach, lo, hi);
            const ScreenRect box = sight->projectBox(lo, hi);
            if (std::max(box.x1 - box.x0, box.y1 - box.y0) < Scene::kFlatBlockPixels) continue;
            // The culled frame's view is the frame's: one projection serves both tests.
            if (view && !boxMayCover(lo, hi, view == sight ? box : view->projectBox(lo, hi), *view, rect, scene_))
                continue;
            whole = scene_.plainDrawing() || !(sight->nearestDepth(lo, hi) > 0.0);
        }
        const float* rgb = fileKindColour(fileKindOf(room.files()[k].name));
        if (rgb != colour) {
            send();
            colour = rgb;
        }
        ++drawn;
        // The mesh reaches half its scale across x and z, all of it along y.
        const float sx = 2.0f * reach.x, sy = reach.y, sz = 2.0f * reach.z;
        if (!batched) {
            scene_.bindTexture(scene_.blockTexture());
            scene_.gl().setColour(rgb);
            glPushMatrix();
            glTranslatef(at.x, at.y, at.z);
            glScalef(sx, sy, sz);
            glCallList(scene_.blockList());
            glPopMatrix();
            continue;
        }
        if (filled + kBlockMeshVertices > kBatchBlocks * kBlockMeshVertices) send();
        float* out = batch_.data() + filled * kBlockMeshFloats;
        if (whole) {
            placeBlockMesh(mesh, at, sx, sy, sz, out);
            filled += kBlockMeshVertices;
        } else {
            filled += placeFacingTriangles(mesh, faces, at, reach, localEye, out);
        }
    }
    send();
    return drawn;
}

size_t RoomPainter::drawBlocks(const Room& room, const ViewVolume* view, const ScreenRect& rect) {
    if (room.layout() == RoomLayout::Size) return drawSizeBlocks(room, view, rect);
    const float* mesh = blockMesh();
    const LocalFrame frame = room.localFrame();
    const BlockGrid grid(room.files().size());
    const bool batched = scene_.blockList() != 0;
    if (batched) batch_.resize(kBatchBlocks * kBlockFloats);
    size_t drawn = 0;
    size_t filled = 0;
    auto send = [&]() {
        if (filled > 0) drawBatch(scene_, batch_.data(), filled * kBlockMeshVertices);
        filled = 0;
    };
    // Blocks of one size fill whole layers: a layer whose box shows nowhere
    // in rect holds no block that does, so it is passed over at once (a
    // room of thousands of files seen through a small opening shows a few
    // of its hundreds of layers).
    const size_t perLayer = grid.side * grid.side;
    const bool layered = view && !scene_.displayOptions().sizeMode;
    for (size_t k = room.files().size(); k-- > 0;) {
        if (layered && (k + 1 == room.files().size() || (k + 1) % perLayer == 0)) {
            const size_t first = k - k % perLayer;
            Vector3 lo, hi, unused;
            frame.blockBox(grid.position(first), kBlockSize, lo, unused);
            frame.blockBox(grid.position(first + perLayer - 1), kBlockSize, unused, hi);
            if (!boxMayCover(lo, hi, *view, rect, scene_)) {
                if (first == 0) break;
                k = first;  // the loop steps on to the layer below
                continue;
            }
        }
        const Vector3 at = grid.position(k);
        const float size =
            room.shownBlockSize(k, scene_.displayOptions().sizeMode, scene_.displayOptions().sizeMeasure);
        if (view && !blockMayShow(at, size, frame, *view, rect, scene_)) continue;
        ++drawn;
        if (!batched) {
            drawBlock(at, size);
            continue;
        }
        placeBlockMesh(mesh, at, size, size, size, batch_.data() + filled * kBlockFloats);
        if (++filled == kBatchBlocks) send();
    }
    send();
    return drawn;
}

void RoomPainter::draw(Room& room, const Frustum& frustum, DirectoryReader& reader) {
    // The rooms below go into colour and depth first; the floor drawn later
    // covers them everywhere but inside the openings.
    for (auto it = room.portals().rbegin(); it != room.portals().rend(); ++it) {
        if (scene_.opensFlat(room, *it) || !it->isVisible(frustum)) continue;
        if (!it->hasChildRoom()) scene_.rooms().buildChild(*it, reader);
        if (it->hasChildRoom()) draw(*it->childRoom(), frustum, reader);
    }
    // A frame a quit cut short is never shown: what is left of it is not
    // drawn either (the first drawing of a run, which compiles the driver's
    // shaders, costs more than the quit may take).
    if (scene_.rooms().stopAsked()) return;
    drawSurfaces(room, nullptr, ScreenRect(), nullptr);
}

void RoomPainter::drawVisible(Room& room, const ViewVolume& view, const VisibleRegion& region, DirectoryReader& reader,
                              std::vector<ScreenRect>& slits) {
    // A frame a quit cut short is never shown: no room more is drawn.
    if (scene_.rooms().stopAsked()) return;
    const bool floorOn = scene_.displayOptions().portalStencil;
    // Where the near plane has cut this room's floor away.
    ConvexPolygon cutAway;
    ScreenRect cutAwayAnyWay;
    if (floorOn && !region.nearPiece.empty()) {
        cutAway = region.nearPiece.keptWhere(0, 0, -1, double(room.floorZ()));
        if (!cutAway.empty()) cutAwayAnyWay = cutAwayBetweenOpenings(room, view, cutAway);
    }
    for (auto it = room.portals().rbegin(); it != room.portals().rend(); ++it) {
        if (scene_.opensFlat(room, *it)) continue;
        const VisibleRegion behind =
            region.behindOpening(view, it->nearCorner(), it->farCorner(), floorOn, cutAway, cutAwayAnyWay);
        if (!behind.showsAnything()) continue;
        if (!it->hasChildRoom()) scene_.buildWithinBudget(room, *it, behind.onlyBelowCut(), reader);
        if (!it->hasChildRoom()) continue;
        Room& child = *it->childRoom();
        drawVisible(child, view, behind, reader, slits);
        if (!behind.throughOpenings.empty()) addSeamSlits(child, view, behind.throughOpenings, slits);
    }
    // The children have set their own scissor; outside this room's region
    // its surfaces would be covered by the floors above it anyway. What the
    // cut lets the eye see of this room from outside is its walls only, and
    // those wait for the depth read like any room below the cut; its inside
    // shows only through its openings. Culled by the union of
    // both, a room just under the eye (a hundred openings, its children
    // hanging below it) sent walls, floors and blocks over most of the
    // screen that its own floor then covered. The scissor still holds the
    // union: held to the openings' part it lost a row of pixels along the
    // cut line where the full drawing shows this room's inside.
    const ScreenRect bounds = region.bounds();
    ScreenRect inside = bounds;
    if (region.anyWayBelowCut && scene_.defersBelowCut()) {
        scene_.deferBelowCut(room, region.anyWay, region.throughOpenings);
        if (region.throughOpenings.empty()) return;
        inside = region.throughOpenings;
    }
    drawSurfaces(room, &view, inside, &bounds);
    // Names and size frames, inside the same scissor: they show where the
    // room shows.
    scene_.drawRoomMarks(room, view, bounds);
}

// Below the cut-away floor the view starts between the rooms: anything
// there may be seen from the side. The part of the cut inside the opening
// under the middle of the cut sees only that room; the rest (up to four
// strips around that opening) counts as any way, when it holds a pixel.
ScreenRect RoomPainter::cutAwayBetweenOpenings(const Room& room, const ViewVolume& view, const ConvexPolygon& cutAway) {
    Vector3 middle;
    for (int i = 0; i < cutAway.count; ++i) {
        middle.x += cutAway.corners[i].x / float(cutAway.count);
        middle.y += cutAway.corners[i].y / float(cutAway.count);
    }
    const Portal* under = nullptr;
    for (const Portal& p : room.portals())
        if (p.columnHolds(middle.x, middle.y)) under = &p;
    if (!under) return view.projectNearPiece(cutAway);
    const double x0 = under->nearCorner().x, x1 = under->farCorner().x;
    const double y0 = under->nearCorner().y, y1 = under->farCorner().y;
    const ConvexPolygon strips[4] = {
        cutAway.keptWhere(-1, 0, 0, x0),                                                  // x <= x0
        cutAway.keptWhere(1, 0, 0, -x1),                                                  // x >= x1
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
// box: whatever is there must be drawn, as the full drawing does. Slits
// whose pixels can only stand alone are not listed: the seam pass leaves
// single pixels (Scene::drawVisibleFrom), and most edges run slanted.
void RoomPainter::addSeamSlits(const Room& room, const ViewVolume& view, const ScreenRect& clip,
                               std::vector<ScreenRect>& slits) {
    // A margin over the widest slit the tilt opens: 2.3e-5 of the box's width.
    const float width = kSeamWidth * std::max(room.extent(0), room.extent(1));
    const float xs[2] = {room.minCorner().x, room.maxCorner().x};
    const float ys[2] = {room.minCorner().y, room.maxCorner().y};
    const float zs[2] = {room.minCorner().z, room.maxCorner().z};
    for (float z : zs) {
        for (int side = 0; side < 2; ++side) {
            slits.reserve(slits.size() + 4);
            view.slitPixels(Vector3(xs[side], ys[0], z), Vector3(xs[side], ys[1], z), width, clip, slits, true);
            view.slitPixels(Vector3(xs[0], ys[side], z), Vector3(xs[1], ys[side], z), width, clip, slits, true);
        }
    }
    for (float x : xs)
        for (float y : ys) view.slitPixels(Vector3(x, y, zs[0]), Vector3(x, y, zs[1]), width, clip, slits, true);
}

void RoomPainter::drawThroughSlits(const Room& room, const ViewVolume& view, std::vector<ScreenRect>& rects,
                                   size_t first, size_t last) {
    for (auto it = room.portals().rbegin(); it != room.portals().rend(); ++it) {
        if (!it->hasChildRoom() || scene_.opensFlat(room, *it)) continue;
        const Vector3 lo(it->nearCorner().x, it->nearCorner().y, -VisibleRegion::kBottomless);
        const Vector3 hi(it->farCorner().x, it->farCorner().y, it->nearCorner().z);
        // The rectangles this column may show in go on top of the stack.
        const size_t mine = rects.size();
        for (size_t k = first; k < last; ++k)
            if (view.boxMayShow(lo, hi, rects[k])) rects.push_back(rects[k]);
        if (rects.size() > mine) drawThroughSlits(*it->childRoom(), view, rects, mine, rects.size());
        rects.resize(mine);
    }
    // The rectangles reached this room through its column, which holds its
    // whole subtree; its own surfaces lie in its box, which many of the
    // thin seam lines through a room of hundreds of openings pass by.
    ScreenRect bounds;
    for (size_t k = first; k < last; ++k)
        if (view.boxMayShow(room.minCorner(), room.maxCorner(), rects[k])) bounds = bounds.united(rects[k]);
    if (bounds.empty()) return;
    scene_.setScissor(bounds.pixels());
    drawSurfaces(room, &view, bounds, nullptr);
}

// A small room on screen still sends every one of a panel's 32 triangles,
// and the rasterizer sets up and sorts each into its tiles whether or not it
// covers a pixel: with hundreds of far rooms in view that was a third of a
// frame. Triangles whose screen bounds hold no pixel centre of rect make no
// fragment, so only the others are sent, the same vertices through the same
// matrices as the panel's display list. Without a view (the draw-everything
// frame and rooms large on screen), or with a vertex not in front of the
// near plane, or when every triangle may show, the list is called as it is.
bool RoomPainter::drawPanel(const Room& room, const ViewVolume* view, const ScreenRect& rect, int index) {
    return drawPanel(room, view, rect, index, room.centre().z, room.extent(2) * 0.5);
}

bool RoomPainter::drawPanel(const Room& room, const ViewVolume* view, const ScreenRect& rect, int index, double zCentre,
                            double zHalf) {
    const Panel& panel = Room::panel(index);
    // A size-layout room is drawn with each panel as one square, in both
    // frames alike: a treemap seen from above shows hundreds of rooms a few
    // dozen pixels wide, and the rasterizer sets up each of a panel's 32
    // triangles and sorts it into its tiles, which made the walls a third
    // of such a frame. The default layout keeps its mesh and its pictures.
    const bool asSquare = room.layout() == RoomLayout::Size && !scene_.plainDrawing();
    if (!view) {
        drawWholePanel(panel, asSquare);
        return false;
    }
    // The panel's square maps affinely to the world (placement, then the
    // room's frame: world = centre + local x half), and the world linearly to
    // clip space, so a vertex's clip coordinates follow from the square's
    // origin and its two unit steps.
    const float* m = panel.placement().data();  // column-major
    const double centre[3] = {room.centre().x, room.centre().y, zCentre};
    const double half[3] = {room.extent(0) * 0.5, room.extent(1) * 0.5, zHalf};
    double corner[3][4];  // clip coordinates of square (0,0), (1,0), (0,1)
    const double square[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int k = 0; k < 3; ++k) {
        double world[3];
        for (int r = 0; r < 3; ++r)
            world[r] = centre[r] +
                       half[r] * (double(m[r]) * square[k][0] + double(m[4 + r]) * square[k][1] + double(m[12 + r]));
        view->clipOf(world[0], world[1], world[2], corner[k]);
    }
    // The panel is a convex square: when its four corners are in front of
    // the near plane, every triangle's screen bounds lie within theirs, so a
    // square whose bounds hold no pixel centre of rect has no triangle to
    // send (most of the walls of far rooms seen through small openings).
    double squareClip[4][4];
    double squareX[4], squareY[4];
    bool squareInFront = true;
    const double squareCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r)
            squareClip[c][r] = corner[0][r] + squareCorners[c][0] * (corner[1][r] - corner[0][r]) +
                               squareCorners[c][1] * (corner[2][r] - corner[0][r]);
        squareInFront = squareInFront && view->clipToWindow(squareClip[c], squareX[c], squareY[c]);
    }
    if (squareInFront) {
        const ScreenRect squareBounds(float(std::min({squareX[0], squareX[1], squareX[2], squareX[3]})),
                                      float(std::min({squareY[0], squareY[1], squareY[2], squareY[3]})),
                                      float(std::max({squareX[0], squareX[1], squareX[2], squareX[3]})),
                                      float(std::max({squareY[0], squareY[1], squareY[2], squareY[3]})));
        if (!squareBounds.intersected(rect).coversPixelCentre()) return false;
    }
    // Behind what is already drawn at every pixel it could cover (the
    // frame's depth read, within GL's scissor): no fragment would pass.
    if (const DepthTiles* drawn = scene_.depthRead()) {
        WindowPoint outline[5];
        const int corners = view->windowPolygon(squareClip, 4, outline);
        if (corners >= 3 && drawn->hidesPolygon(outline, corners, scene_.scissorBox(), scene_.wallsSent())) return true;
    }
    if (asSquare) {
        drawWholePanel(panel, true);
        return false;
    }
    const float* mesh = panelMesh();
    double wx[kPanelMeshVertices];
    double wy[kPanelMeshVertices];
    for (int v = 0; v < kPanelMeshVertices; ++v) {
        const double x = mesh[v * kPanelMeshFloats + 2];
        const double y = mesh[v * kPanelMeshFloats + 3];
        double clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] = corner[0][r] + x * (corner[1][r] - corner[0][r]) + y * (corner[2][r] - corner[0][r]);
        if (!view->clipToWindow(clip, wx[v], wy[v])) {
            drawWholePanel(panel);
            return false;
        }
    }
    const uint8_t* triangles = panelTriangles();
    uint8_t kept[kPanelTriangles * 3];
    int keptCount = 0;
    for (int t = 0; t < kPanelTriangles; ++t) {
        const uint8_t* c = triangles + 3 * t;
        const ScreenRect bounds(
            float(std::min({wx[c[0]], wx[c[1]], wx[c[2]]})), float(std::min({wy[c[0]], wy[c[1]], wy[c[2]]})),
            float(std::max({wx[c[0]], wx[c[1]], wx[c[2]]})), float(std::max({wy[c[0]], wy[c[1]], wy[c[2]]})));
        const ScreenRect both = bounds.intersected(rect);
        // Bounds that meet the rect can belong to a triangle that passes it
        // by on a slant, covering none of its pixel centres.
        if (!both.coversPixelCentre() || !triangleMayCover(wx, wy, c, both.pixels())) continue;
        for (int k = 0; k < 3; ++k) kept[keptCount * 3 + k] = c[k];
        ++keptCount;
    }
    if (keptCount == kPanelTriangles) {
        drawWholePanel(panel);
        return false;
    }
    if (keptCount == 0) return false;
    glPushMatrix();
    glMultMatrixf(m);
    scene_.setColour(scene_.roomColour());
    scene_.bindTexture(scene_.roomTexture());
    const GLsizei stride = GLsizei(kPanelMeshFloats * sizeof(float));
    scene_.gl().apply(GlState::kBlocks);  // the same client arrays the blocks use
    glTexCoordPointer(2, GL_FLOAT, stride, mesh);
    glVertexPointer(3, GL_FLOAT, stride, mesh + 2);
    glDrawElements(GL_TRIANGLES, keptCount * 3, GL_UNSIGNED_BYTE, kept);
    glPopMatrix();
    return false;
}

// A wall thousands of times taller than the drawn room is wide reaches
// hundreds of millions of eye units beyond the far plane, and the
// rasterizer's clipping loses such a triangle altogether. Deep down only the
// part near the eye is sent: the walls' square is stretched over zLow..zHigh
// instead of the whole height, and the texture matrix picks out the same
// part of the texture, so what shows is what the whole wall would show.
int RoomPainter::drawCutWalls(const Room& room, const ViewVolume* view, const ScreenRect& rect, float zLow, float zHigh,
                              const std::array<int, 4>& order) {
    const double top = room.maxCorner().z;
    const double floor = room.minCorner().z;
    const double height = top - floor;
    const double zCentre = (double(zLow) + double(zHigh)) / 2.0;
    const double zHalf = (double(zHigh) - double(zLow)) / 2.0;
    // Along the square's axis that runs up the wall: texture = a x texture + c.
    const double a = zHalf * 2.0 / height;
    const double b = (2.0 * zCentre - (top + floor)) / height;
    // The turn that puts the square on each wall sends its x (the walls
    // across x) or its y up or down the room's height.
    struct Up {
        int texAxis;  // 0 s, 1 t
        double sign;  // +1: the square's axis runs up
    };
    const Up ups[4] = {{0, 1.0}, {0, -1.0}, {1, -1.0}, {1, 1.0}};  // PanelIndex order
    glPushMatrix();
    glTranslatef(room.centre().x, room.centre().y, float(zCentre));
    glScalef(room.extent(0) * 0.5f, room.extent(1) * 0.5f, float(zHalf));
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    int hidden = 0;
    for (int wall : order) {
        const Up& up = ups[wall];
        const float c = float((1.0 - a) / 2.0 + up.sign * b / 2.0);
        glLoadIdentity();
        glTranslatef(up.texAxis == 0 ? c : 0.0f, up.texAxis == 1 ? c : 0.0f, 0.0f);
        glScalef(up.texAxis == 0 ? float(a) : 1.0f, up.texAxis == 1 ? float(a) : 1.0f, 1.0f);
        glMatrixMode(GL_MODELVIEW);
        hidden += drawPanel(room, view, rect, wall, zCentre, zHalf);
        glMatrixMode(GL_TEXTURE);
    }
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    return hidden;
}

// GL's scissor for drawing this room in rect. Every fragment the culled
// frame sends is one the full drawing sends too, at the same depth, so
// letting a room's surfaces spill past its rect only adds fragments that
// the full drawing has and that nearer surfaces cover as they do there.
// The rect is then needed only for the stencil: marks outside it would
// outlive the floor's culled triangles and cut later floors. So a room that
// marks no opening and spills little is drawn under the whole viewport:
// each change of the scissor makes the rasterizer store a new copy of its
// per-draw state, which for a view of many small rooms adds up to a
// noticeable share of the frame. Names and size frames are drawn in the
// same scissor after the surfaces and must stay inside the rect. `region`
// (rect or more): where the room shows by any way; without marks, that is
// the least the scissor holds.
PixelBox RoomPainter::scissorFor(const Room& room, const ViewVolume& view, const ScreenRect& rect,
                                 const ScreenRect& region, bool marks) const {
    if (marks || scene_.displayOptions().showNames || scene_.displayOptions().sizeMode) return rect.pixels();
    const PixelBox tight = region.pixels();
    const PixelBox reach =
        view.projectBox(room.minCorner(), room.maxCorner()).intersected(view.viewportRect()).pixels();
    const long spill = long(reach.width) * reach.height - long(tight.width) * tight.height;
    if (spill > kScissorSpillPixels) return tight;
    return view.viewportRect().pixels();
}

void RoomPainter::drawSurfaces(const Room& room, const ViewVolume* view, const ScreenRect& rect,
                               const ScreenRect* scissorRegion) {
    const bool floorOn = scene_.displayOptions().portalStencil;
    // The newest opening that covers a pixel centre of rect (all of them
    // without a view) and is not drawn flat: the marks start there. A flat
    // opening is floor in the stencil: the floor covers it, its fill over it.
    auto marksNothing = [&](const Portal& portal) {
        return scene_.opensFlat(room, portal) || (view && !openingCoversPixel(*view, portal, rect));
    };
    auto firstMarked = room.portals().rbegin();
    if (floorOn)
        while (firstMarked != room.portals().rend() && marksNothing(*firstMarked)) ++firstMarked;
    if (scissorRegion)
        scene_.setScissor(
            scissorFor(room, *view, rect, *scissorRegion, floorOn && firstMarked != room.portals().rend()));
    bool cutFloor = false;
    if (floorOn) {
        // Mark every opening (seen or not) in the stencil only.
        for (auto it = firstMarked; it != room.portals().rend(); ++it) {
            // An opening that covers no pixel centre marks nothing.
            if (it != firstMarked && marksNothing(*it)) continue;
            if (!cutFloor) scene_.gl().apply(GlState::kMarkOpenings);
            cutFloor = true;
            drawStencilQuad(*it);
            scene_.surfacesQueued(1);
        }
    }

    glPushMatrix();
    glTranslatef(room.centre().x, room.centre().y, room.centre().z);
    glScalef(room.extent(0) * 0.5f, room.extent(1) * 0.5f, room.extent(2) * 0.5f);

    if (cutFloor) {
        // The floor passes only where nothing is marked (0 >= stored value),
        // and every marked or floor-covered pixel goes back to 0, so the
        // stencil is clean for the next room without ever being cleared.
        scene_.gl().apply(GlState::kCutFloor);
        drawPanel(room, view, rect, Room::Floor);
        scene_.gl().apply(GlState::kRoomSurfaces);
    } else if (floorOn) {
        // Nothing marked: the stencil holds 0 everywhere between rooms, so
        // the cut would pass the whole floor and write back zeros. Drawn
        // plainly it gives the same pixels without the two passes' state
        // changes, which most rooms (those without a visible opening) save.
        scene_.gl().apply(GlState::kRoomSurfaces);
        drawPanel(room, view, rect, Room::Floor);
    }

    float zLow = 0.0f, zHigh = 0.0f;
    const bool cutWalls = scene_.wallRange(room, zLow, zHigh);
    if (!cutWalls)
        for (int wall = Room::WallMinX; wall <= Room::WallMinY; ++wall) drawPanel(room, view, rect, wall);
    const size_t blocksDrawn = drawBlocks(room, view, rect);
    glPopMatrix();
    if (cutWalls && zLow < zHigh) drawCutWalls(room, view, rect, zLow, zHigh, kWallsInOrder);
    // Batched blocks reach the driver up to kBatchBlocks to a draw, but the
    // driver keeps a copy of each batch's vertices: for what it holds, a
    // batch weighs one draw per kBlocksPerDrawWeight blocks.
    const size_t blockDraws =
        scene_.blockList() != 0 ? (blocksDrawn + kBlocksPerDrawWeight - 1) / kBlocksPerDrawWeight : blocksDrawn;
    scene_.surfacesQueued(Room::PanelCount + blocksDrawn, Room::PanelCount + blockDraws);
}

std::array<int, 4> RoomPainter::wallsFacingFirst(const Room& room, const Vector3& eye) {
    // In PanelIndex order: each wall's outer side.
    const bool facing[4] = {(eye.x < room.minCorner().x), (eye.x > room.maxCorner().x), (eye.y > room.maxCorner().y),
                            (eye.y < room.minCorner().y)};
    std::array<int, 4> order{};
    int n = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int wall = Room::WallMinX; wall <= Room::WallMinY; ++wall)
            if (facing[wall] == (pass == 0)) order[size_t(n++)] = wall;
    return order;
}

// Seen from outside, from below a floor the near plane has cut away, a
// box shows its walls only: its floor and blocks are inside, and the floors
// below it face up, away from a line of sight that is going down.
int RoomPainter::drawOutsideWalls(const Room& room, const ViewVolume& view, const ScreenRect& rect,
                                  std::vector<ScreenRect>& slits) {
    scene_.setScissor(rect.pixels());
    scene_.gl().apply(GlState::kRoomSurfaces);
    float zLow = 0.0f, zHigh = 0.0f;
    const bool cutWalls = scene_.wallRange(room, zLow, zHigh);
    int hidden = 0;
    if (!cutWalls) {
        glPushMatrix();
        glTranslatef(room.centre().x, room.centre().y, room.centre().z);
        glScalef(room.extent(0) * 0.5f, room.extent(1) * 0.5f, room.extent(2) * 0.5f);
        for (int wall : wallsFacingFirst(room, scene_.frameEye())) hidden += drawPanel(room, &view, rect, wall);
        glPopMatrix();
    } else if (zLow < zHigh) {
        hidden = drawCutWalls(room, &view, rect, zLow, zHigh, wallsFacingFirst(room, scene_.frameEye()));
    }
    scene_.surfacesQueued(Room::WallMinY - Room::WallMinX + 1);
    // What a seam shows lies inside the box, behind the walls along it; a
    // seam pixel lies within the slit's width of a wall, which for a box
    // under kSeamHiddenPixels wide on screen is within the slack the depth
    // test gave each wall. So with every wall hidden, so are its seams.
    if (hidden == Room::WallMinY - Room::WallMinX + 1) {
        const ScreenRect box = view.projectBox(room.minCorner(), room.maxCorner());
        if (std::max(box.x1 - box.x0, box.y1 - box.y0) < kSeamHiddenPixels) return hidden;
    }
    addSeamSlits(room, view, rect, slits);
    return hidden;
}
