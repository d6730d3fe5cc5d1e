// The overlay: an orthographic 800 x 600 area over the 640 x 480 view, so
// positions scale by 0.8 while the bitmap glyphs keep their pixel size. The
// area always spans the whole window, so in a resized window the lines keep
// their places relative to its edges, and the glyphs grow by the whole
// factor text/FontScale.h gives for the window.
#include "app/Overlay.h"
#include "render/SceneColours.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/AppObjects.h"
#include "app/Crosshair.h"
#include "app/InfoLine.h"
#include "app/KeyHelp.h"
#include "app/TitleText.h"
#include "app/Tunables.h"
#include "gl/GlState.h"
#include "input/Controls.h"
#include "input/DisplayFlags.h"
#include "platform/MessagePump.h"
#include "scan/SizeText.h"
#include "text/FontScale.h"
#include "text/FontScaleScope.h"
#include "text/ShortName.h"
#include "world/FileKind.h"
#include "world/Room.h"
#include "world/RoomTree.h"
#include "world/SizeRamp.h"
#include "world/SizeScale.h"

namespace {

// Overlay units between lines (16 pixels at 640 x 480).
constexpr float kLineStep = 20.0f;
// The help's top line, at the top of the view (it takes the camera lines'
// place), its line step, a little under the other lines' so the picture's
// words and every key fit above the prompt, and its action column.
constexpr float kHelpTop = 580.0f;
constexpr float kHelpStep = 18.0f;
constexpr float kHelpActionX = 180.0f;
// The help's dark backing: this far around the text, in overlay units, and
// its colour, dark enough that white text over it reads over any scene.
constexpr float kHelpBackingMargin = 8.0f;
const float kHelpBacking[3] = {0.05f, 0.05f, 0.1f};
// The search prompt's line and the info line, above the frame rate's (and
// the speed line's, at 50).
constexpr float kPromptY = 70.0f;
constexpr float kInfoLineY = 90.0f;
// The background scan's progress, over the info line while both show.
constexpr float kScanLineY = 110.0f;
// The search's list: its lowest line over the scan's line, this many
// lines at most, its columns (name, size, folder) and right edge (left of
// the size legends), and the chosen line's backing.
constexpr float kSearchListBottom = 135.0f;
constexpr size_t kSearchListRows = 8;
constexpr float kSearchListStep = 18.0f;
constexpr float kSearchSizeX = 250.0f;
constexpr float kSearchFolderX = 350.0f;
constexpr float kSearchListRight = 580.0f;
const float kSearchChosenBacking[3] = {0.2f, 0.25f, 0.45f};
// The action keys' line (a question or an answer), over the scan's line.
constexpr float kActionLineY = 130.0f;
// Where a save (F2) went, over the action line.
constexpr float kSaveLineY = 150.0f;
// The size legend's top line and left edge, at the right of the view.
constexpr float kLegendTop = 550.0f;
constexpr float kLegendX = 610.0f;

// The folder line's words while the eye is in no room.
const char kOutsideLine[] = "Outside every room: U flies back in";

// A rectangle in overlay units (800 x 600, y up).
struct OverlayBox {
    float x0, y0, x1, y1;
};

// The viewport's width in pixels, as the scene's window view sets it.
int viewportWidth(const AppObjects& objects) { return objects.scene->windowView().viewport[2]; }

// The help's first lines: what the picture shows, what the colours mean in
// the current mode, where the eye is.
std::vector<std::string> helpIntro(const AppObjects& objects) {
    const Room* room = objects.rooms->roomAt(Vector3(objects.camera->eyePosition()));
    std::vector<std::string> intro(kSceneHelp, kSceneHelp + kSceneHelpCount);
    intro.push_back(objects.flags.sizeMode ? kSizeColourHelp : kPlainColourHelp);
    intro.push_back(room ? "You are in " + room->path() : std::string(kOutsideLine));
    return intro;
}

// The help's dark backing round its widest line, in overlay units: the
// glyphs keep their pixel size while the overlay's 800 units span the
// whole viewport.
OverlayBox helpBacking(const AppObjects& objects, const std::vector<std::string>& intro, int viewportPixels) {
    const BitmapFont& font = *objects.font;
    const float keysTop = kHelpTop - kHelpStep * float(intro.size() + 1);
    const float bottom = keysTop - kHelpStep * float(kKeyHelpCount - 1);
    const float unitsPerPixel = viewportPixels > 0 ? kOverlayWidth / float(viewportPixels) : 1.0f;
    float right = 0.0f;
    for (const std::string& line : intro)
        right = std::max(right, kOverlayLeft + unitsPerPixel * float(font.textWidth(line.c_str())));
    for (int i = 0; i < kKeyHelpCount; ++i)
        right = std::max(right, kHelpActionX + unitsPerPixel * float(font.textWidth(kKeyHelp[i].action)));
    const float lineHeight = unitsPerPixel * float(font.lineHeight());
    return OverlayBox{0.0f, bottom - kHelpBackingMargin, right + kHelpBackingMargin,
                      kHelpTop + lineHeight + kHelpBackingMargin};
}

// The help: what the picture shows, what the colours mean in the current
// mode, where the eye is, then the keys, over a dark backing.
void drawHelp(AppObjects& objects) {
    const BitmapFont& font = *objects.font;
    const std::vector<std::string> intro = helpIntro(objects);
    const float keysTop = kHelpTop - kHelpStep * float(intro.size() + 1);  // a line left free
    const OverlayBox backing = helpBacking(objects, intro, viewportWidth(objects));
    objects.gl.apply(GlState::kFlatColour);
    objects.gl.setColour(kHelpBacking);
    glRectf(backing.x0, backing.y0, backing.x1, backing.y1);
    objects.scene->setColour(kTextColour);

    for (size_t i = 0; i < intro.size(); ++i)
        font.print(kOverlayLeft, kHelpTop - kHelpStep * float(i), 0.0f, intro[i].c_str());
    for (int i = 0; i < kKeyHelpCount; ++i) {
        const float y = keysTop - kHelpStep * float(i);
        font.print(kOverlayLeft, y, 0.0f, kKeyHelp[i].keys);
        font.print(kHelpActionX, y, 0.0f, kKeyHelp[i].action);
    }
}

std::string promptLine(const AppObjects& objects) {
    const std::string& status = objects.searchStatus;
    return "Search: " + objects.prompt.query() + "_" + (status.empty() ? "" : "  (" + status + ")");
}

void drawPrompt(const AppObjects& objects) {
    objects.font->printFormatted(10.0f, kPromptY, 0.0f, "%s", promptLine(objects).c_str());
}

}  // namespace

// The list's words for one match: its name (a folder's with "/"), its size
// ("folder" while a folder's total is not known) and the folder holding it.
SearchListLine searchListLine(const SearchRow& row) {
    SearchListLine line;
    std::string path = row.path;
    if (!path.empty() && path.back() == '/') path.pop_back();
    const size_t slash = path.rfind('/');
    line.name = path.substr(slash == std::string::npos ? 0 : slash + 1) + (row.isFolder ? "/" : "");
    line.folder = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    if (row.isFolder)
        line.size = row.sizeKnown ? humanSize(row.bytes) + " in all" : "folder";
    else
        line.size = row.sizeKnown ? humanSize(row.bytes) : "";
    return line;
}

namespace {

// Screen pixels an overlay unit spans at 640 x 480, where the list's
// places were chosen for the font's own size.
constexpr float kPixelsPerUnitAt640 = 640.0f / kOverlayWidth;

// The matches above the prompt, best first from the top, a window of them
// round the chosen one, which stands on a lighter backing; each column's
// text is shortened to fit it. The list's places are given as at 640 x 480
// and grow with the font's scale, not with the window: its columns then
// hold as many letters at any size, and its rows stay as far apart as
// the letters are tall (the overlay's units are not square off 4:3).
void drawSearchList(AppObjects& objects) {
    if (!objects.search || !objects.font) return;
    const FolderSearch& search = *objects.search;
    const size_t count = search.count();
    if (count == 0) return;
    const BitmapFont& font = *objects.font;
    const size_t shown = std::min<size_t>(count, kSearchListRows);
    size_t first = search.chosen() >= shown / 2 ? search.chosen() - shown / 2 : 0;
    first = std::min(first, count - shown);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float unitsPerPixelX = viewport[2] > 0 ? kOverlayWidth / float(viewport[2]) : 1.0f;
    const float unitsPerPixelY = viewport[3] > 0 ? kOverlayHeight / float(viewport[3]) : 1.0f;
    const float glyphPixels = kPixelsPerUnitAt640 * float(font.scale());
    auto across = [&](float units) { return units * glyphPixels * unitsPerPixelX; };
    auto up = [&](float units) { return units * glyphPixels * unitsPerPixelY; };
    // Columns count from the name's, which starts where the prompt does.
    const float sizeX = kOverlayLeft + across(kSearchSizeX - kOverlayLeft);
    const float folderX = kOverlayLeft + across(kSearchFolderX - kOverlayLeft);
    const float right = kOverlayLeft + across(kSearchListRight - kOverlayLeft);
    const float margin = across(kHelpBackingMargin);
    const float step = up(kSearchListStep);
    const float lineHeight = unitsPerPixelY * float(font.lineHeight());
    const float top = kSearchListBottom + step * float(shown - 1);
    objects.gl.apply(GlState::kFlatColour);
    objects.gl.setColour(kHelpBacking);
    glRectf(0.0f, kSearchListBottom - up(kHelpBackingMargin), right + margin,
            top + lineHeight + up(kHelpBackingMargin));
    const float chosenY = top - step * float(search.chosen() - first);
    objects.gl.setColour(kSearchChosenBacking);
    glRectf(0.0f, chosenY - 0.25f * step, right + margin, chosenY + lineHeight + 0.1f * step);
    objects.scene->setColour(kTextColour);
    auto fitted = [&](const std::string& text, float width) {
        return fittedName(
            text, [&](const std::string& t) { return unitsPerPixelX * float(font.textWidth(t.c_str())) <= width; });
    };
    const float gap = across(10.0f);
    for (size_t i = 0; i < shown; ++i) {
        SearchRow row;
        if (!search.row(first + i, row)) continue;
        const SearchListLine line = searchListLine(row);
        const float y = top - step * float(i);
        font.print(kOverlayLeft, y, 0.0f, fitted(line.name, sizeX - kOverlayLeft - gap).c_str());
        font.print(sizeX, y, 0.0f, fitted(line.size, folderX - sizeX - gap).c_str());
        font.print(folderX, y, 0.0f, fitted(line.folder, right - folderX).c_str());
    }
}

// What the middle of the view points at, from the eye in its room.
std::string infoLine(AppObjects& objects) { return crosshairInfo(objects); }

void drawInfoLine(AppObjects& objects) {
    const std::string line = infoLine(objects);
    if (!line.empty()) objects.font->print(10.0f, kInfoLineY, 0.0f, line.c_str());
}

// A filled square in overlay units, in the given colour.
void drawSwatch(GlState& gl, float x, float y, float side, const float* rgb) {
    gl.setColour(rgb);
    glRectf(x, y, x + side, y + side);
}

// The legends' heading says which size the colours follow when it is disk
// usage (apparent sizes are the plain default).
const char* sizeLegendHeading(const AppObjects& objects) {
    return objects.rooms->sizeMeasure() == SizeMeasure::DiskUsage ? "Folder sizes on disk:" : "Folder sizes:";
}

// While the scan runs (past the announcement delay), the legends' colours
// wait on its totals: two lines under them say how far it is ("scanning"
// or "scan waiting", and the folders read); none otherwise.
std::vector<std::string> legendScanLines(const AppObjects& objects) {
    if (!objects.scan) return {};
    const ScanProgress progress = objects.scan->progress();
    if (!progressWorthShowing(progress)) return {};
    return {scanStateWords(progress), foldersReadWords(progress)};
}

void drawSizeLegend(AppObjects& objects) {
    const float swatch = 12.0f;
    for (int band = 0; band < kSizeBandCount; ++band)
        drawSwatch(objects.gl, kLegendX, kLegendTop - kLineStep * float(band + 1), swatch, sizeBandColour(band));
    objects.scene->setColour(kTextColour);
    objects.font->print(kLegendX, kLegendTop, 0.0f, sizeLegendHeading(objects));
    for (int band = 0; band < kSizeBandCount; ++band)
        objects.font->print(kLegendX + swatch + 8.0f, kLegendTop - kLineStep * float(band + 1), 0.0f,
                            sizeBandLabel(band));
    float y = kLegendTop - kLineStep * float(kSizeBandCount);
    for (const std::string& line : legendScanLines(objects)) {
        y -= kLineStep;
        objects.font->print(kLegendX, y, 0.0f, line.c_str());
    }
}

// The size layout's legend: folder colours on the tree's own scale (grey
// for folders not counted yet), then the file families.
constexpr float kLayoutLegendX = 590.0f;
constexpr float kLayoutLegendStep = 16.0f;

void drawSizeLayoutLegend(AppObjects& objects) {
    const float swatch = 10.0f;
    const SizeScale scale(objects.scene->sizeScaleAnchor());
    const bool counted = objects.scene->sizeScaleAnchor() > 0;
    const float textX = kLayoutLegendX + swatch + 6.0f;
    float y = kLegendTop;
    struct Line {
        float y;
        bool heading;  // flush with the swatches, not after them
        std::string text;
    };
    std::vector<Line> lines;
    lines.push_back(Line{y, true, sizeLegendHeading(objects)});
    if (counted) {
        for (int step = SizeScale::kStepCount - 1; step >= 0; --step) {
            y -= kLayoutLegendStep;
            drawSwatch(objects.gl, kLayoutLegendX, y, swatch, SizeScale::colour(step));
            lines.push_back(Line{y, false, scale.legend(step)});
        }
    }
    y -= kLayoutLegendStep;
    drawSwatch(objects.gl, kLayoutLegendX, y, swatch, SizeScale::uncountedColour());
    lines.push_back(Line{y, false, SizeScale::uncountedLegend()});
    y -= kLayoutLegendStep * 1.5f;
    lines.push_back(Line{y, true, "Files:"});
    for (int kind = 0; kind < kFileKindCount; ++kind) {
        y -= kLayoutLegendStep;
        drawSwatch(objects.gl, kLayoutLegendX, y, swatch, fileKindColour(FileKind(kind)));
        lines.push_back(Line{y, false, fileKindName(FileKind(kind))});
    }
    const std::vector<std::string> scanLines = legendScanLines(objects);
    if (!scanLines.empty()) y -= kLayoutLegendStep * 0.5f;
    for (const std::string& line : scanLines) {
        y -= kLayoutLegendStep;
        lines.push_back(Line{y, true, line});
    }
    objects.scene->setColour(kTextColour);
    for (const Line& line : lines)
        objects.font->print(line.heading ? kLayoutLegendX : textX, line.y, 0.0f, line.text.c_str());
}

const char kCameraHeading[] = "Camera transformation:";

// Row r of the camera matrix as the overlay prints it.
std::string cameraRow(const float m[16], int r) {
    char row[256];
    std::snprintf(row, sizeof row, "%f %f %f %f", double(m[r]), double(m[4 + r]), double(m[8 + r]), double(m[12 + r]));
    return row;
}

// Outside every room (above the root at the start, or through a wall or
// floor) there is no folder to name: the line says how to get back.
std::string folderLine(const AppObjects& objects) {
    const Room* room = objects.rooms->roomAt(Vector3(objects.camera->eyePosition()));
    return room ? room->path() : std::string(kOutsideLine);
}

void drawCameraInfo(AppObjects& objects) {
    const BitmapFont& font = *objects.font;
    font.printFormatted(kOverlayLeft, kCameraInfoTop, 0.0f, "%s", kCameraHeading);
    // Row r of the column-major matrix; the first row stands on the heading's line.
    float m[16];
    shownCameraMatrix(*objects.camera, *objects.rooms, m);
    for (int r = 0; r < 4; ++r)
        font.printFormatted(kCameraMatrixLeft, kCameraInfoTop - kOverlayLineStep * float(r), 0.0f, "%s",
                            cameraRow(m, r).c_str());
    font.print(kOverlayLeft, kFolderLine, 0.0f, folderLine(objects).c_str());
}

// The move keys' speed this frame, in rooms (the smallest extent of the
// room holding the eye) a second.
std::string speedLine(const AppObjects& objects) {
    const Room* room = objects.rooms->roomAt(objects.camera->position());
    if (!room) room = objects.rooms->startRoom();
    const double size = room ? double(smallestExtent(*room)) : 0.0;
    return "Speed follows the room: " +
           roomSpeedText(double(kPlainMoveSpeed) * double(objects.controls.moveScale()), size);
}

}  // namespace

std::string crosshairInfo(const AppObjects& objects) {
    const Vector3 eye(objects.camera->eyePosition());
    const Room* room = objects.rooms->roomAt(eye);
    if (!room) room = objects.root;
    if (!room) return std::string();
    const Vector3 ahead = directionThroughPixel(objects.camera->data(), 0.5, 0.5, 1, 1);
    return describePick(pickRay(*room, eye, ahead), objects.root->path(), objects.index, objects.rooms->sizeMeasure());
}

void shownCameraMatrix(const Camera& camera, const RoomTree& rooms, float out[16]) {
    const float* pose = camera.data();
    for (int i = 0; i < 16; ++i) out[i] = pose[i];
    const Vector3 eye = rooms.worldPosition(Vector3(pose[12], pose[13], pose[14]));
    for (int i = 0; i < 3; ++i) out[12 + i] = eye[i];
}

void drawScanProgressLine(AppObjects& objects, float y) {
    if (!objects.scan || !objects.font) return;
    const ScanProgress progress = objects.scan->progress();
    if (!progressWorthShowing(progress)) return;
    objects.font->print(kOverlayLeft, y, 0.0f, progressText(progress).c_str());
}

void drawOverlay(AppObjects& objects, unsigned frameMs) {
    // The letters grow with the window by whole pixels, as their places do
    // with the 800 x 600 area; 640 x 480 keeps them as drawn.
    const FontScaleScope scaled(*objects.font, fontScaleFor(objects.viewWidth, objects.viewHeight));
    objects.gl.apply(GlState::kOverlay2D);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, kOverlayWidth, 0, kOverlayHeight, -1, 0);

    objects.scene->setColour(kTextColour);
    // The help covers the camera lines' place while it shows.
    if (objects.flags.showCameraInfo && !objects.flags.showHelp) drawCameraInfo(objects);
    if (objects.flags.showHelp) drawHelp(objects);
    if (objects.flags.searchPrompt) {
        drawSearchList(objects);
        drawPrompt(objects);
    }
    if (objects.flags.showInfoLine) {
        drawInfoLine(objects);
        drawScanProgressLine(objects, kScanLineY);
    }
    if (objects.rooms->layout() == RoomLayout::Size)
        drawSizeLayoutLegend(objects);
    else if (objects.flags.sizeMode)
        drawSizeLegend(objects);
    if (objects.flags.showFps) {
        // A 0 ms frame gives an infinite rate, printed as the C library prints it.
        objects.font->printFormatted(kOverlayLeft, kFpsLine, 0.0f, "FPS: %0.1f", 1000.0 / double(frameMs));
    }
    if (objects.reach.roomSpeedOn())
        objects.font->printFormatted(kOverlayLeft, kSpeedLine, 0.0f, "%s", speedLine(objects).c_str());
    if (objects.reach.crosshairOn()) drawCrosshair();
    if (objects.actions) {
        const std::string said = objects.actions->line(timeGetTime());
        if (!said.empty()) {
            objects.scene->setColour(kTextColour);
            objects.font->print(10.0f, kActionLineY, 0.0f, said.c_str());
        }
    }
    if (!objects.saveMessage.empty()) objects.font->print(kOverlayLeft, kSaveLineY, 0.0f, objects.saveMessage.c_str());

    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    objects.gl.apply(GlState::kWorld3D);
}

bool overlayWanted(const DisplayFlags& flags) {
    return flags.showFps || flags.showCameraInfo || flags.showHelp || flags.searchPrompt || flags.sizeMode ||
           flags.sizeLayout || flags.showInfoLine;
}

namespace {

// Round each line's text: the glyphs' descent below their line and a
// name's backing keep this many pixels away, times the letters' scale.
constexpr float kAreaMarginPixels = 2.0f;
// The frame rate line at its widest, for the area it may take.
const char kWidestFpsLine[] = "FPS: 10000.0";

}  // namespace

std::vector<ScreenRect> overlayTextAreas(AppObjects& objects) {
    std::vector<ScreenRect> areas;
    if (!objects.font || objects.font->lineHeight() <= 0) return areas;
    if (!overlayWanted(objects.flags) && !objects.reach.wantsOverlay()) return areas;
    // Measured at the scale the overlay draws its letters with.
    const FontScaleScope scaled(*objects.font, fontScaleFor(objects.viewWidth, objects.viewHeight));
    const BitmapFont& font = *objects.font;
    const int* viewport = objects.scene->windowView().viewport;
    const float xScale = float(viewport[2]) / kOverlayWidth, yScale = float(viewport[3]) / kOverlayHeight;
    const float lineHeight = float(font.lineHeight());
    const float margin = kAreaMarginPixels * float(font.scale());
    // A box in overlay units, its top raised by a line's height in pixels.
    auto box = [&](float x0, float y0, float x1, float topLine) {
        areas.push_back(ScreenRect(float(viewport[0]) + x0 * xScale - margin, float(viewport[1]) + y0 * yScale - margin,
                                   float(viewport[0]) + x1 * xScale + margin,
                                   float(viewport[1]) + topLine * yScale + lineHeight + margin));
    };
    auto line = [&](float x, float y, const std::string& text) {
        if (text.empty()) return;
        box(x, y, x + float(font.textWidth(text.c_str())) / xScale, y);
    };
    if (objects.flags.showCameraInfo && !objects.flags.showHelp) {
        line(kOverlayLeft, kCameraInfoTop, kCameraHeading);
        float m[16];
        shownCameraMatrix(*objects.camera, *objects.rooms, m);
        for (int r = 0; r < 4; ++r)
            line(kCameraMatrixLeft, kCameraInfoTop - kOverlayLineStep * float(r), cameraRow(m, r));
        line(kOverlayLeft, kFolderLine, folderLine(objects));
    }
    if (objects.flags.showHelp) {
        const OverlayBox help = helpBacking(objects, helpIntro(objects), viewport[2]);
        box(help.x0, help.y0, help.x1, help.y1 - lineHeight / yScale);
    }
    if (objects.flags.searchPrompt) line(10.0f, kPromptY, promptLine(objects));
    if (objects.reach.crosshairOn()) {
        line(10.0f, kInfoLineY, infoLine(objects));
        if (objects.scan && progressWorthShowing(objects.scan->progress()))
            line(kOverlayLeft, kScanLineY, progressText(objects.scan->progress()));
    }
    // The legends stand at the right, out to the window's edge.
    if (objects.rooms->layout() == RoomLayout::Size) {
        const int steps = objects.scene->sizeScaleAnchor() > 0 ? SizeScale::kStepCount : 0;
        const size_t scanLines = legendScanLines(objects).size();
        const float scanDrop = scanLines ? float(scanLines) + 0.5f : 0.0f;
        const float bottom = kLegendTop - kLayoutLegendStep * (float(steps + 2 + kFileKindCount) + 0.5f + scanDrop);
        box(kLayoutLegendX, bottom, kOverlayWidth, kLegendTop);
    } else if (objects.flags.sizeMode) {
        const size_t lines = size_t(kSizeBandCount) + legendScanLines(objects).size();
        box(kLegendX, kLegendTop - kLineStep * float(lines), kOverlayWidth, kLegendTop);
    }
    if (objects.flags.showFps) line(kOverlayLeft, kFpsLine, kWidestFpsLine);
    if (objects.reach.roomSpeedOn()) line(kOverlayLeft, kSpeedLine, speedLine(objects));
    if (objects.actions) line(10.0f, kActionLineY, objects.actions->line(timeGetTime()));
    return areas;
}
