// Scene marks: what the names mode (N) and the size mode (Z) draw over a
// room once its surfaces are in, and the search's mark on the block it went
// to. Placement and the readable-size rules are
// plain geometry (world/LabelPlacement.h, world/SizeRamp.h); the GL calls
// are gathered in the small functions at the top.
#include <GL/gl.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "geometry/ViewVolume.h"
#include "gl/GlState.h"
#include "render/Scene.h"
#include "render/SceneColours.h"
#include "text/BitmapFont.h"
#include "text/FontScale.h"
#include "text/FontScaleScope.h"
#include "text/ShortName.h"
#include "world/LabelPlacement.h"
#include "world/Room.h"
#include "world/SizeRamp.h"
#include "world/SizeScale.h"

namespace {

// An opening narrower than this on screen holds no readable name or frame
// below it: the draw-everything frame stops looking there.
constexpr float kMinMarkPixels = 8.0f;
// Rooms below the drawn one looked at for marks in the draw-everything
// frame; deeper ones are far too small to read anyway.
constexpr int kMaxMarkDepth = 64;
// Names and frames float this share of the opening's width above the
// floor, so the floor's own depth never hides them.
constexpr float kLiftShare = 0.02f;
// An opening drawn flat (Scene::opensFlat) is filled over the uncut floor,
// this share of the room's narrower side above it: a share of its own
// side, a few pixels, is lost in the floor's depth.
constexpr float kFlatCellLiftShare = 0.001f;
// The size frame's width, as a share of the opening's narrower side.
constexpr float kFrameShare = 0.08f;

// A name's dark backing: this many pixels round the text (times the
// names' scale, like the glyphs), in this colour, dark enough that the
// white text reads over any wall, floor or block.
constexpr float kBackingPixels = 1.0f;
const float kLabelBacking[3] = {0.05f, 0.05f, 0.1f};

// The search mark: a ring this many pixels wide, this far out from the
// block's outline on screen, bright amber on a dark rim so it reads over
// any wall, floor or block.
constexpr float kMarkRingPixels = 3.0f;
constexpr float kMarkGapPixels = 3.0f;
constexpr float kMarkRimPixels = 1.0f;
const float kMarkColour[3] = {1.0f, 0.75f, 0.1f};
const float kMarkRim[3] = {0.05f, 0.05f, 0.1f};

// One unit per window pixel, depth as the window's; nothing written to the
// depth buffer, so a name hides nothing drawn after it.
void beginWindowPixels(GlState& gl, const ScreenRect& whole) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(whole.x0, whole.x1, whole.y0, whole.y1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    gl.apply(GlState::kSceneMarks);
}

void endWindowPixels(GlState& gl) {
    gl.apply(GlState::kSceneMarksDone);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// A flat frame between the outer rectangle lo..hi and the inner one `width`
// in from it, at height z, untextured in the given colour.
void drawFlatFrame(GlState& gl, const Vector3& lo, const Vector3& hi, float z, float width, const float* rgb) {
    const float x0 = lo.x, y0 = lo.y, x1 = hi.x, y1 = hi.y;
    const float ix0 = x0 + width, iy0 = y0 + width, ix1 = x1 - width, iy1 = y1 - width;
    gl.apply(GlState::kFlatColour);
    gl.setColour(rgb);
    glBegin(GL_QUAD_STRIP);
    const float ring[5][4] = {
        {x0, y0, ix0, iy0}, {x1, y0, ix1, iy0}, {x1, y1, ix1, iy1}, {x0, y1, ix0, iy1}, {x0, y0, ix0, iy0}};
    for (const auto& p : ring) {
        glVertex3f(p[0], p[1], z);
        glVertex3f(p[2], p[3], z);
    }
    glEnd();
    gl.apply(GlState::kTextured);
}

// The size layout's marks of one room go to GL as one draw (see
// Scene::drawCellMarks): inside one glBegin(GL_TRIANGLES), each mark's
// colour and then its triangles. A frame is drawFlatFrame's ring over the
// same corners; an opening drawn flat (Scene::opensFlat) is its rectangle
// filled.
void emitFrameTriangles(const Vector3& lo, const Vector3& hi, float z, float width) {
    const float x0 = lo.x, y0 = lo.y, x1 = hi.x, y1 = hi.y;
    const float ix0 = x0 + width, iy0 = y0 + width, ix1 = x1 - width, iy1 = y1 - width;
    const float outer[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    const float inner[5][2] = {{ix0, iy0}, {ix1, iy0}, {ix1, iy1}, {ix0, iy1}, {ix0, iy0}};
    for (int i = 0; i < 4; ++i) {
        glVertex3f(outer[i][0], outer[i][1], z);
        glVertex3f(inner[i][0], inner[i][1], z);
        glVertex3f(inner[i + 1][0], inner[i + 1][1], z);
        glVertex3f(outer[i][0], outer[i][1], z);
        glVertex3f(inner[i + 1][0], inner[i + 1][1], z);
        glVertex3f(outer[i + 1][0], outer[i + 1][1], z);
    }
}

void emitCellTriangles(const Vector3& lo, const Vector3& hi, float z) {
    glVertex3f(lo.x, lo.y, z);
    glVertex3f(hi.x, lo.y, z);
    glVertex3f(hi.x, hi.y, z);
    glVertex3f(lo.x, lo.y, z);
    glVertex3f(hi.x, hi.y, z);
    glVertex3f(lo.x, hi.y, z);
}

// A ring in window pixels between the rectangle r grown by `out` and r
// grown by `out` - width.
void drawPixelRing(GlState& gl, const ScreenRect& r, float out, float width, const float* rgb) {
    const float x0 = r.x0 - out, y0 = r.y0 - out, x1 = r.x1 + out, y1 = r.y1 + out;
    gl.setColour(rgb);
    glRectf(x0, y0, x1, y0 + width);
    glRectf(x0, y1 - width, x1, y1);
    glRectf(x0, y0 + width, x0 + width, y1 - width);
    glRectf(x1 - width, y0 + width, x1, y1 - width);
}

// The name's last path part ("/a/b/" gives "b").
std::string folderName(const std::string& path) {
    size_t end = path.size();
    if (end > 0 && path[end - 1] == '/') --end;
    const size_t slash = path.rfind('/', end == 0 ? 0 : end - 1);
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(start, end - start);
}

}  // namespace

bool Scene::folderTotal(const Portal& portal, uint64_t& bytes) const {
    if (folderTotals_ && folderTotals_(portal.path(), options_.sizeMeasure, bytes)) return true;
    if (!portal.hasChildRoom()) return false;
    bytes = 0;
    for (const DirEntry& file : portal.childRoom()->files()) bytes += file.bytesBy(options_.sizeMeasure);
    return true;
}

namespace {

// On the size layout every room is marked, so which rooms are must not
// depend on how the frame found them: a room whose box is narrower on
// screen than kMinMarkPixels gets no marks, whichever frame draws it.
bool markable(const Room& room, const ViewVolume& view) {
    if (room.layout() != RoomLayout::Size) return true;
    const ScreenRect seen = view.projectBox(room.minCorner(), room.maxCorner()).intersected(view.viewportRect());
    return !seen.empty() && seen.x1 - seen.x0 >= kMinMarkPixels;
}

}  // namespace

void Scene::drawRoomMarks(const Room& room, const ViewVolume& view, const ScreenRect& clip) {
    if (!markable(room, view)) return;
    // Names are placed now and drawn after the rooms (drawQueuedLabels).
    if (options_.showNames) marksKeepable_ = false;
    if (options_.sizeMode || room.layout() == RoomLayout::Size) drawSizeFrames(room, view, clip);
    if (options_.showNames && labelFont_ && labelFont_->lineHeight() > 0) drawNames(room, view, clip);
}

void Scene::drawSizeFrames(const Room& room, const ViewVolume& view, const ScreenRect& clip) {
    if (room.layout() == RoomLayout::Size) {
        drawCellMarks(room, view, clip);
        return;
    }
    // Totals here may come from a room's files or from a scan still running.
    marksKeepable_ = false;
    for (const Portal& portal : room.portals()) {
        uint64_t bytes = 0;
        if (!folderTotal(portal, bytes)) continue;
        const float* colour = sizeBandColour(sizeBand(bytes));
        const Vector3& lo = portal.nearCorner();
        const Vector3& hi = portal.farCorner();
        const Vector3 quad[4] = {lo, Vector3(hi.x, lo.y, lo.z), Vector3(hi.x, hi.y, lo.z), Vector3(lo.x, hi.y, lo.z)};
        if (!view.projectPolygon(quad, 4).intersected(clip).coversPixelCentre()) continue;
        const float side = std::min(hi.x - lo.x, hi.y - lo.y);
        drawFlatFrame(gl_, lo, hi, lo.z + kLiftShare * side, kFrameShare * side, colour);
    }
}

// A room laid out by size marks every opening it shows, hundreds in a
// room of many folders: drawn one by one, each mark switched texturing off
// and on again, and every such switch made the driver set its pipeline up
// anew for the next draw. Here the switch is made once a room and the
// marks go as one draw, each with its colour, in the same places and
// colours. The total's lookup (a walk down the index by path) waits until
// the mark is known to show.
void Scene::drawCellMarks(const Room& room, const ViewVolume& view, const ScreenRect& clip) {
    const SizeScale scale(sizeScaleAnchor_);
    const float* last = nullptr;  // the colour GL holds inside the draw; null before it began
    for (const Portal& portal : room.portals()) {
        const Vector3& lo = portal.nearCorner();
        const Vector3& hi = portal.farCorner();
        const Vector3 quad[4] = {lo, Vector3(hi.x, lo.y, lo.z), Vector3(hi.x, hi.y, lo.z), Vector3(lo.x, hi.y, lo.z)};
        if (!view.projectPolygon(quad, 4).intersected(clip).coversPixelCentre()) continue;
        // Only the scan's totals count here; anything else is provisional.
        uint64_t bytes = 0;
        const bool counted =
            folderTotals_ && folderTotals_(portal.path(), options_.sizeMeasure, bytes) && sizeScaleAnchor_ > 0;
        const float* colour = counted ? SizeScale::colour(scale.step(bytes)) : SizeScale::uncountedColour();
        // Not found with an anchor set: the scan may find it later, and the
        // same key would then draw it in another colour.
        if (!counted && sizeScaleAnchor_ > 0) marksKeepable_ = false;
        if (!last) {
            gl_.apply(GlState::kFlatColour);
            glBegin(GL_TRIANGLES);
        }
        if (colour != last) glColor3fv(colour);
        last = colour;
        const float side = std::min(hi.x - lo.x, hi.y - lo.y);
        if (opensFlat(room, portal))
            emitCellTriangles(lo, hi, lo.z + kFlatCellLiftShare * std::min(room.extent(0), room.extent(1)));
        else
            emitFrameTriangles(lo, hi, lo.z + kLiftShare * side, kFrameShare * side);
    }
    if (!last) return;
    glEnd();
    // GL's colour is now the last mark's, whatever the cache held: telling
    // the cache so calls GL only where they differed, with that same colour.
    gl_.setColour(last);
    gl_.apply(GlState::kTextured);
}

int Scene::labelScale() const { return fontScaleFor(windowView_.viewport[2], windowView_.viewport[3]); }

void Scene::drawNames(const Room& room, const ViewVolume& view, const ScreenRect& clip) {
    const FontScaleScope scaled(*labelFont_, labelScale());
    const BitmapFont& font = *labelFont_;
    const float height = float(font.lineHeight());
    const float backing = kBackingPixels * float(font.scale());
    labelViewport_ = view.viewportRect();
    auto queue = [&](const LabelSpot& spot, const std::string& text) {
        queuedLabels_.push_back({spot.x, spot.y, spot.depth, room.layout() == RoomLayout::Size, text});
    };
    // A name too wide for its opening or block is shortened around an
    // ellipsis until it fits, rather than left out.
    for (const Portal& portal : room.portals()) {
        const float side =
            std::min(portal.farCorner().x - portal.nearCorner().x, portal.farCorner().y - portal.nearCorner().y);
        LabelSpot spot;
        auto place = [&](const std::string& candidate) {
            const float width = float(font.textWidth(candidate.c_str()));
            return placeOpeningLabel(view, portal.nearCorner(), portal.farCorner(), kLiftShare * side, width, height,
                                     clip, spot) &&
                   labelClearOf(spot, width, height, backing, labelKeepOut_);
        };
        // Placed once more: the search's last try may have been a longer text.
        const std::string text = fittedName(folderName(portal.path()), place);
        if (!text.empty() && place(text)) queue(spot, text);
    }
    const std::vector<FileBlock>& blocks = room.blocks();
    for (size_t i = 0; i < blocks.size(); ++i) {
        const char* name = blocks[i].name();
        if (!name) continue;
        Vector3 lo, hi;
        room.blockBounds(i, options_.sizeMode, lo, hi, options_.sizeMeasure);
        LabelSpot spot;
        // Centred over the top's middle, which perspective moves off the
        // middle of the block's outline: the text must also stay within
        // the outline's columns.
        const ScreenRect outline = view.projectBox(lo, hi);
        auto place = [&](const std::string& candidate) {
            const float width = float(font.textWidth(candidate.c_str()));
            return placeBlockLabel(view, lo, hi, width, height, clip, spot) && spot.x >= outline.x0 &&
                   spot.x + width <= outline.x1 && labelClearOf(spot, width, height, backing, labelKeepOut_);
        };
        const std::string text = fittedName(name, place);
        if (!text.empty() && place(text)) queue(spot, text);
    }
}

void Scene::drawQueuedLabels() {
    drawnLabels_.clear();
    if (queuedLabels_.empty() || !labelFont_) return;
    const FontScaleScope scaled(*labelFont_, labelScale());
    const BitmapFont& font = *labelFont_;
    const float height = float(font.lineHeight());
    const float backing = kBackingPixels * float(font.scale());
    // Nearest first, equal depths in the order placed: a name that gives
    // way is kept only where it clears every name kept before it, so which
    // names show does not depend on the order the rooms were drawn in.
    std::vector<bool> kept(queuedLabels_.size(), true);
    const bool anyGivesWay = std::any_of(queuedLabels_.begin(), queuedLabels_.end(),
                                         [](const PlacedLabel& label) { return label.givesWay; });
    if (anyGivesWay) {
        std::vector<size_t> nearestFirst(queuedLabels_.size());
        std::iota(nearestFirst.begin(), nearestFirst.end(), size_t(0));
        std::stable_sort(nearestFirst.begin(), nearestFirst.end(),
                         [this](size_t a, size_t b) { return queuedLabels_[a].depth < queuedLabels_[b].depth; });
        std::vector<ScreenRect> taken;
        for (const size_t i : nearestFirst) {
            const PlacedLabel& label = queuedLabels_[i];
            const float width = float(font.textWidth(label.text.c_str()));
            LabelSpot spot;
            spot.x = label.x;
            spot.y = label.y;
            if (label.givesWay && !labelClearOf(spot, width, height, backing, taken)) {
                kept[i] = false;
                continue;
            }
            taken.emplace_back(label.x - backing, label.y - backing, label.x + width + backing, label.y + height);
        }
    }
    for (size_t i = 0; i < queuedLabels_.size(); ++i)
        if (kept[i]) drawnLabels_.push_back(std::move(queuedLabels_[i]));
    queuedLabels_.clear();
    gl_.apply(GlState::kScissorOff);
    beginWindowPixels(gl_, labelViewport_);
    // Nearer blocks drawn after a name no longer cut it: every name goes
    // over the whole scene, each on its backing, in the order placed.
    gl_.apply(GlState::Pass{0, GlState::kDepthTest});
    for (const PlacedLabel& label : drawnLabels_) {
        const float width = float(font.textWidth(label.text.c_str()));
        gl_.apply(GlState::kFlatColour);
        gl_.setColour(kLabelBacking);
        glRectf(label.x - backing, label.y - backing, label.x + width + backing, label.y + height);
        gl_.apply(GlState::kTextured);
        setColour(kTextColour);
        font.print(label.x, label.y, 0.0f, label.text.c_str());
    }
    gl_.apply(GlState::Pass{GlState::kDepthTest, GlState::kDepthTest});
    endWindowPixels(gl_);
}

void Scene::drawMarksBelow(const Room& room, const ViewVolume& view, int depth) {
    drawRoomMarks(room, view, view.viewportRect());
    if (depth >= kMaxMarkDepth) return;
    for (const Portal& portal : room.portals()) {
        if (!portal.hasChildRoom() || opensFlat(room, portal)) continue;
        const Room& child = *portal.childRoom();
        if (child.layout() == RoomLayout::Size) {
            // Below a floor the near plane cuts, an opening's rectangle may
            // not project at all while its room shows: the room's box decides.
            if (markable(child, view)) drawMarksBelow(child, view, depth + 1);
            continue;
        }
        const Vector3& lo = portal.nearCorner();
        const Vector3& hi = portal.farCorner();
        const Vector3 quad[4] = {lo, Vector3(hi.x, lo.y, lo.z), Vector3(hi.x, hi.y, lo.z), Vector3(lo.x, hi.y, lo.z)};
        const ScreenRect seen = view.projectPolygon(quad, 4).intersected(view.viewportRect());
        if (seen.empty() || seen.x1 - seen.x0 < kMinMarkPixels) continue;
        drawMarksBelow(child, view, depth + 1);
    }
}

void Scene::setSearchMark(const Room* room, size_t file) {
    markRoom_ = room && file < room->files().size() ? room : nullptr;
    markFile_ = file;
    markName_ = markRoom_ ? std::string(room->files()[file].name) : std::string();
}

void Scene::drawSearchMark(const ViewVolume& view) {
    if (!markRoom_) return;
    const Room& room = *markRoom_;
    if (markFile_ >= room.files().size() || room.files()[markFile_].name != markName_) return;
    Vector3 lo, hi;
    room.blockBounds(markFile_, options_.sizeMode, lo, hi);
    // Behind the eye or cut by the near plane, the outline means nothing.
    if (view.nearestDepth(lo, hi) <= 0.0) return;
    const ScreenRect outline = view.projectBox(lo, hi);
    if (outline.empty()) return;
    gl_.apply(GlState::kScissorOff);
    beginWindowPixels(gl_, view.viewportRect());
    gl_.apply(GlState::Pass{0, GlState::kDepthTest});
    gl_.apply(GlState::kFlatColour);
    const float out = kMarkGapPixels + kMarkRingPixels + kMarkRimPixels;
    drawPixelRing(gl_, outline, out, kMarkRingPixels + 2.0f * kMarkRimPixels, kMarkRim);
    drawPixelRing(gl_, outline, out - kMarkRimPixels, kMarkRingPixels, kMarkColour);
    gl_.apply(GlState::kTextured);
    gl_.apply(GlState::Pass{GlState::kDepthTest, GlState::kDepthTest});
    endWindowPixels(gl_);
}
