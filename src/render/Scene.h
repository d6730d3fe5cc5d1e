// Scene: the frame. It carries the shared style (colour table, room and
// block styles), hands texture, colour and scissor requests to the GL state
// cache (GlState) so that GL only hears of real changes, and draws a frame
// of the rooms of a RoomTree (which it reads and asks to build what comes
// into view): the traversal through openings with its budgets, the rooms
// below a cut floor, the seam pass, the hand-over to the driver, the marks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "geometry/ScreenRect.h"
#include "geometry/Vector3.h"
#include "gl/DepthTiles.h"
#include "gl/GlState.h"
#include "gl/ViewConstants.h"
#include "gl/WindowView.h"
#include "render/DisplayOptions.h"
#include "render/StillFrameKey.h"
#include "render/SurfaceStyle.h"
#include "world/RoomTree.h"

class Portal;

class BitmapFont;
class Matrix;
class Camera;
class DirectoryReader;
class Room;
class ViewVolume;

class Scene {
public:
    // gl: the state cache of the context the scene draws in; rooms: neither
    // owned, both outlive the scene. colours: colourCount RGB triples
    // (floats 0..1), copied.
    Scene(GlState& gl, RoomTree& rooms, const float* colours, uint16_t colourCount, const SurfaceStyle& roomStyle,
          const SurfaceStyle& blockStyle);
    // Deletes the kept still frame's list, if one was made: the context it
    // was made in must still be current.
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void bindTexture(uint32_t texture);  // skipped when already bound
    // After other code has changed GL state behind the cache (GlState):
    // the next request of each kind goes to GL whatever the cache holds.
    void forgetGlState();
    void setColour(uint16_t index);  // skipped when current or out of range

    uint32_t roomList() const { return roomStyle_.displayList; }
    uint32_t roomTexture() const { return roomStyle_.texture; }
    uint16_t roomColour() const { return roomStyle_.colourIndex; }
    uint32_t blockList() const { return blockStyle_.displayList; }
    uint32_t blockTexture() const { return blockStyle_.texture; }
    uint16_t blockColour() const { return blockStyle_.colourIndex; }

    RoomTree& rooms() const { return rooms_; }
    // The state cache every GL switch, binding, colour and scissor of the
    // frame goes through: its painter's and its marks' alike.
    GlState& gl() const { return gl_; }

    // While the tree's frame is moved, walls are sent only within this many
    // drawn-room widths of the eye (20 times the far plane's fifty): a shaft
    // 1e-8 wide and 0.2 tall would otherwise reach 1e8 eye units past the far
    // plane, and the rasterizer drops triangles reaching that far.
    static constexpr float kWallReachWidths = 1000.0f;
    // While the frame is moved, for a room more than kWallReachWidths drawn
    // room widths taller than that: true, with the part of its height
    // within that many widths of this frame's eye, to which its walls are
    // cut (zLow >= zHigh: none of them). False: walls drawn whole.
    bool wallRange(const Room& room, float& zLow, float& zHigh) const;
    // Draws one frame from the camera. By default only what can be seen is
    // drawn, and folders are read when their opening first covers a pixel;
    // with drawAll every opening that the camera's unmoved eye-space frustum
    // lets through is drawn (and its folder read), the whole tree on the
    // first frame. Both give the same picture.
    void drawFrame(const Camera& camera, DirectoryReader& reader);
    void setDrawAll(bool on) { drawAll_ = on; }
    // What the frames show (floors cut, names, sizes); set before a frame.
    void setDisplayOptions(const DisplayOptions& options) { options_ = options; }
    const DisplayOptions& displayOptions() const { return options_; }
    // The viewport and projection frames are drawn with (GL's start, the
    // identity over 640 x 480, until set); each frame loads them into GL.
    void setWindowView(const WindowView& view) { windowView_ = view; }
    const WindowView& windowView() const { return windowView_; }
    // The modelview a frame is drawn with: the uniform scale about the eye,
    // then the world-to-eye matrix, column-major.
    static void frameModelview(float scale, const Matrix& worldToEye, float out[16]);
    bool drawAll() const { return drawAll_; }
    // In the size layout, frames draw each panel as one square and leave
    // out the faces of file blocks that cannot show from where the eye is
    // (RoomPainter). With this on they draw the panels' mesh and send every
    // face: the same picture but for rounding, the reference those savings
    // are tested against.
    void setPlainDrawing(bool on) { plainDrawing_ = on; }
    bool plainDrawing() const { return plainDrawing_; }

    // A still camera's culled frame is the same GL commands every frame.
    // With this on, a culled frame whose key (StillFrameKey) equals that of
    // the kQuietFramesBeforeKeeping frames before it is kept in a display
    // list as it is drawn, when those frames built nothing, left no build
    // for later, read no depth, handed nothing to the driver part-way and
    // drew no marks (so this one does none of that either); in the size
    // layout, handing over part-way and the size frames of rooms laid out
    // by size are allowed (marksKeepable); the frames
    // after it with the same key call that list instead of walking the
    // rooms. Any change of
    // key (the camera, the window, a display option, the tree built, read
    // again, laid out or moved) draws afresh. Off by default.
    void setReplayStill(bool on);
    // Frames drawn by calling the kept list, since the scene was made.
    size_t replayedFrames() const { return replayedFrames_; }

    // Rooms seen only where the near plane cuts a floor away, between its
    // openings, are built a few a frame: as the eye comes within a
    // twentieth of a room's width of a floor, a whole tree can lie in view
    // down there, and reading it all at once stops the flight for seconds.
    // Eight a frame keep the frame that passes a floor within a few times
    // a small tree's and still bring in hundreds of rooms a second
    // (docs/rendering.md has the measurements).
    static constexpr int kBuildsBelowCutPerFrame = 8;
    bool takeBuildBelowCut() {
        if (buildsBelowCutLeft_ == 0) {
            ++deferredBuilds_;
            return false;
        }
        --buildsBelowCutLeft_;
        return true;
    }
    // Rooms the last frame would have built but left for later frames.
    size_t deferredBuilds() const { return deferredBuilds_; }

    // In the size layout a culled frame builds rooms while what it has
    // built stays under kSizeBuildEntriesPerFrame: each room counts its
    // entries (files and subfolders) plus kSizeBuildRoomEntries, and the
    // first room of a frame is always taken, so a view always fills in. An
    // opening whose room it leaves for later is drawn flat this frame
    // (opensFlat), as a thin cell is, and is built over the next frames. A
    // treemap seen from above shows thousands of openings at once (a view
    // whose totals have just come, a flight back to the start), and each
    // room built costs a listing, a layout and the drawing of what it
    // holds, which grow with its entries: a count of rooms alone would let
    // eight rooms of thousands of files into one frame. The decision reads
    // only the listings, never a clock, so the culled and the full drawing
    // settle on the same rooms (docs/performance.md has the measurements).
    // The room holding the eye, and rooms a flight, a pick or a search
    // goes into, are built on their way whatever this frame has spent; the
    // draw-everything frame builds everything it shows.
    // Half of RoomTree::kRelayoutEntriesPerFrame, so that a frame that
    // builds and one that lays rooms out again share those few
    // milliseconds of listing and layout.
    static constexpr size_t kSizeBuildEntriesPerFrame = 4096;
    // What a room counts beyond its entries: an empty folder must still
    // count, or a view of thousands of them would be built in one frame;
    // with this share, rooms of a few entries come eight a frame.
    static constexpr size_t kSizeBuildRoomEntries = 512;
    // Builds the room below `opening` of `room` in the culled frame when
    // the frame takes it now: in the default layout always, but for a room
    // seen only below a cut floor (takeBuildBelowCut); in the size layout
    // while this frame's budget lasts, which the room built is charged to.
    // Otherwise the build is counted as left for later, and in the size
    // layout the opening is drawn flat for the rest of the frame.
    void buildWithinBudget(const Room& room, Portal& opening, bool onlyBelowCut, DirectoryReader& reader);

    // A room seen only where the near plane cuts a floor away is seen from
    // outside, from between the rooms below that floor, and is drawn after
    // every other room (drawBelowCut). False while names or size frames are
    // shown, which are drawn with each room's surfaces. `drawn`: where the
    // room was drawn whole already (seen through its openings as well).
    bool defersBelowCut() const;
    void deferBelowCut(const Room& room, const ScreenRect& rect, const ScreenRect& drawn);
    // The last frame's rooms seen only below a cut floor, and how many of
    // them were found hidden behind what was drawn before them.
    size_t belowCutRooms() const { return belowCut_.size(); }
    size_t belowCutHidden() const { return belowCutHidden_; }
    // Walls of the others found hidden one by one (DepthTiles::hidesPolygon).
    size_t belowCutWallsHidden() const { return belowCutWallsHidden_; }
    // How many of the nearest such rooms are drawn before the depth buffer
    // is read back: the nearest walls hide most of the rest, and each read
    // waits for the rasterizer.
    static constexpr size_t kBelowCutBeforeDepthRead = 16;
    // Seam lines from which on the seam pass reads the depth buffer first
    // (where none was read yet): rooms drawn behind a line are drawn inside
    // the bounds of all the lines they may show in, mostly behind the
    // floors already there, and the read lets their walls, floors and
    // blocks be passed over one by one.
    static constexpr size_t kSeamsBeforeDepthRead = 16;

    // GL's scissor box, set only when it changes.
    void setScissor(const PixelBox& box);
    // The scissor box the GL state cache holds; when it knows none, a box
    // past every pixel, which no depth test takes as read.
    PixelBox scissorBox() const;
    // The depth buffer as read in this frame's drawing (everything drawn
    // before the read is in it); null before any read of this frame.
    const DepthTiles* depthRead() const { return depthReadThisFrame_ ? &depthTiles_ : nullptr; }
    // The pixels where the room whose walls are being drawn from below a
    // cut has had every fragment of its walls sent already: the depth test
    // of each wall passes over them.
    const PixelBox& wallsSent() const { return wallsSent_; }
    // The eye of the frame being drawn, in the rooms' current frame.
    const Vector3& frameEye() const { return frameEye_; }

    // Room drawing reports the panels, blocks and opening marks it has
    // just sent, and in how many draws (a batch of blocks is one; by
    // default each surface is its own). In a frame that has built a room
    // the queued work is handed to the driver every kFlushSurfaces
    // surfaces, so the rasterizer works while folders are listed, and
    // every kFinishDraws draws it also waits for the driver to finish
    // them: until then the driver keeps a copy of each draw's state, which
    // on a first frame that builds the whole tree outgrows the tree itself.
    // Other frames hand over every kSteadyFlushSurfaces: a frame of the
    // culled start view goes as one piece, which is faster and keeps the
    // driver's memory lower than several, while the heaviest frames of a
    // flight (inside rooms of hundreds of openings) go in pieces of
    // kHeavyFlushSurfaces once the frame before them was that heavy too.
    // docs/rendering.md has the measurements behind each threshold.
    void surfacesQueued(size_t count, size_t draws);
    void surfacesQueued(size_t count) { surfacesQueued(count, count); }
    // Surfaces the last (or current) frame has sent.
    size_t frameSurfaces() const { return frameSurfaces_; }
    static constexpr size_t kFlushSurfaces = 256;
    static constexpr size_t kSteadyFlushSurfaces = 2048;
    // After a frame of more than kSteadyFlushSurfaces (rooms of hundreds of
    // openings, many seam lines, rooms below a cut floor): the
    // rasterizer's threads start a piece at a time instead of waiting for
    // the whole traversal, which halved a flight's slowest frames.
    static constexpr size_t kHeavyFlushSurfaces = 512;
    static constexpr size_t kFinishDraws = 128;

    // What is drawn over a room once its surfaces are in, inside clip (GL's
    // scissor already set to it): with the showNames option and a label
    // font, the names of its openings and of the blocks near enough to read;
    // with the sizeMode option or the size layout, a frame round each
    // opening in the colour
    // band of its folder's total bytes. Nothing with both off.
    void drawRoomMarks(const Room& room, const ViewVolume& view, const ScreenRect& clip);
    // Names are drawn in this font at the window's whole-number scale
    // (text/FontScale.h), as the overlay's lines are, so at 1920 x 1080
    // they read as at 640 x 480; the font's own scale is put back after.
    void setLabelFont(BitmapFont* font) { labelFont_ = font; }
    // The names' scale for the window view set now: 1 at 640 x 480.
    int labelScale() const;
    // Window-pixel rectangles the overlay's own text and legends take this
    // frame: no name is placed over them (shortened until it clears them,
    // or left out).
    void setLabelKeepOut(std::vector<ScreenRect> areas) { labelKeepOut_ = std::move(areas); }
    // A name placed over the scene: its text's lower-left pixel, the window
    // depth of the point it names, and whether it gives way to a nearer
    // name it overlaps. Names in rooms laid out by size give way: there a
    // folder's opening is filled by its room below, whose blocks' names
    // fall on the folder's own name.
    struct PlacedLabel {
        float x = 0.0f, y = 0.0f;
        double depth = 0.0;
        bool givesWay = false;
        std::string text;
    };
    // The names the last frame drew, in the order drawn.
    const std::vector<PlacedLabel>& drawnLabels() const { return drawnLabels_; }
    // A folder's total bytes by `measure`, by its path (ending with "/");
    // false when not known. Without one set, a folder whose room is built
    // counts the bytes of its own files, and one not yet read is unknown.
    // The display options' sizeMeasure says which bytes are asked for.
    using FolderTotals = std::function<bool(const std::string& folderPath, SizeMeasure measure, uint64_t& bytes)>;
    // Each call (and each setSizeScaleAnchor) is a new revision of what the
    // size frames read: a kept still frame drawn before it is not replayed.
    void setFolderTotals(FolderTotals totals) {
        folderTotals_ = std::move(totals);
        ++totalsRevision_;
    }
    bool folderTotal(const Portal& portal, uint64_t& bytes) const;
    // The size layout frames every opening (size mode or not) on a SizeScale
    // anchored here, the bytes of the tree's largest folder (0: none known
    // yet); a folder without a counted total is framed grey.
    void setSizeScaleAnchor(uint64_t largest) {
        sizeScaleAnchor_ = largest;
        ++totalsRevision_;
    }
    uint64_t sizeScaleAnchor() const { return sizeScaleAnchor_; }
    // Whether names or size frames are drawn over rooms this frame.
    bool marksShown() const;
    // Whether the marks drawn so far in this frame are the same GL commands
    // whenever the frame's key (StillFrameKey, with totalsRevision) is the
    // same: true for the size frames of rooms laid out by size while no
    // scale anchor is set (every opening is framed as not counted) or
    // while every opening framed found its total (the scan is finished,
    // and its totals change only as a folder is read again, which the
    // room tree counts); false once names or another room's size frames
    // were drawn. Only the size layout's frames rely on it.
    bool marksKeepable() const { return marksKeepable_; }
    // Changes with every setFolderTotals and setSizeScaleAnchor.
    uint64_t totalsRevision() const { return totalsRevision_; }

    // In the size layout an opening whose rectangle on screen (its bounds)
    // is under kFlatOpeningPixels on its narrower side is drawn flat,
    // filled in its cell's colour, and its room is neither built nor drawn:
    // through a slit that thin the room below shows a smear of its floor
    // and blocks, yet it costs as much to list, lay out and draw as a room
    // filling the screen, and a treemap seen from above holds thousands of
    // such cells. Four pixels is about the thinnest cell a crosshair is
    // aimed at with ease; a flight, a pick or a search that goes into a
    // thinner one builds its room on the way, and it opens on screen as
    // the eye comes near.
    static constexpr float kFlatOpeningPixels = 4.0f;
    // Whether this frame draws the opening of `room` flat (see above):
    // the same answer in the culled and the draw-everything frame, for it
    // depends on the frame's view alone. False outside a frame, in the
    // default layout, and for an opening with a corner not in front of the
    // near plane. True as well for an opening whose room this frame left
    // for later (takeBuild); once every build has come in, the culled and
    // the draw-everything frame decide alike again.
    bool opensFlat(const Room& room, const Portal& portal) const;
    // In the size layout a file's block whose box on screen is under
    // kFlatBlockPixels on its longer side is left out, in both frames
    // alike: it covers at most a pixel or two, where the floor shows
    // instead, and a room of a hundred thousand files seen from its parent
    // is otherwise that many blocks for a few thousand pixels.
    static constexpr float kFlatBlockPixels = 1.0f;
    // This frame's view while a frame is drawn; null outside one.
    const ViewVolume* frameView() const { return frameView_; }

    // The block the search went to, outlined over the finished scene each
    // frame (a bright frame round where it shows, whatever stands in front)
    // until cleared. room: not owned, kept by the room tree; the mark holds
    // only while its file at that index still has this name.
    void setSearchMark(const Room* room, size_t file);
    void clearSearchMark() { markRoom_ = nullptr; }
    const Room* searchMarkRoom() const { return markRoom_; }
    size_t searchMarkFile() const { return markFile_; }

    // The texture the GL state cache holds as bound (0 when it knows none).
    uint32_t boundTexture() const;
    // The first table index whose colour the GL state cache holds as current;
    // 0xFFFF when it knows none or the colour is not in the table.
    uint16_t currentColour() const;
    uint16_t colourCount() const { return colourCount_; }

private:
    // The culled drawing of the rooms from `room`, replayed, kept or drawn
    // afresh as setReplayStill says.
    void drawCulled(const Camera& camera, Room& room, const ViewVolume& view, DirectoryReader& reader);
    void drawVisibleFrom(Room& room, const Vector3& eye, const ViewVolume& view, DirectoryReader& reader);
    void drawBelowCut(const ViewVolume& view);
    // drawRoomMarks for the drawn room and every built room below it whose
    // opening is big enough on screen to hold a readable mark (the
    // draw-everything frame, which has no regions to hand down).
    void drawMarksBelow(const Room& room, const ViewVolume& view, int depth);
    void drawNames(const Room& room, const ViewVolume& view, const ScreenRect& clip);
    // The frame's names, over the finished scene on their dark backings, so
    // that nothing drawn after a name (a nearer block) cuts it; a name that
    // gives way is left out where it would overlap a nearer one.
    void drawQueuedLabels();
    void drawSizeFrames(const Room& room, const ViewVolume& view, const ScreenRect& clip);
    // drawSizeFrames in a room laid out by size: every mark of the room in
    // one draw.
    void drawCellMarks(const Room& room, const ViewVolume& view, const ScreenRect& clip);
    void drawSearchMark(const ViewVolume& view);

    std::vector<float> colours_;  // colourCount_ x 3
    uint16_t colourCount_;
    SurfaceStyle roomStyle_;
    SurfaceStyle blockStyle_;
    GlState& gl_;                   // not owned: the context's cache
    RoomTree& rooms_;               // not owned
    size_t queuedSurfaces_ = 0;     // sent since the last flush
    size_t queuedDraws_ = 0;        // sent since the last wait, in a frame that builds
    size_t frameSurfaces_ = 0;      // sent in this frame
    size_t lastFrameSurfaces_ = 0;  // sent in the frame before
    bool inFrame_ = false;          // drawFrame is running
    bool builtThisFrame_ = false;   // a room was built during this frame
    size_t buildsBefore_ = 0;       // the tree's builds as this frame began
    bool drawAll_ = false;
    bool plainDrawing_ = false;
    DisplayOptions options_;
    int buildsBelowCutLeft_ = 0;  // this frame's
    // This frame's, in the size layout: what the rooms it took have
    // counted (kSizeBuildEntriesPerFrame), and how many it took.
    size_t sizeBuildSpent_ = 0;
    size_t sizeBuildsTaken_ = 0;
    // The openings in the size layout whose rooms this frame left for
    // later: drawn flat until the frame ends, when the set is emptied.
    std::unordered_set<const Portal*> flatUntilBuilt_;
    size_t deferredBuilds_ = 0;      // this frame's
    std::vector<ScreenRect> slits_;  // this frame's seam pixels; kept to reuse its memory
    struct BelowCutRoom {
        const Room* room;
        ScreenRect rect;  // where it may show
        PixelBox sent;    // where its surfaces were drawn whole already
        float distance;   // squared, from the eye to its box, world units
    };
    PixelBox wallsSent_;                  // while a room of belowCut_ is drawn
    std::vector<BelowCutRoom> belowCut_;  // this frame's; kept to reuse its memory
    size_t belowCutHidden_ = 0;           // this frame's
    size_t belowCutWallsHidden_ = 0;      // this frame's
    DepthTiles depthTiles_;
    bool depthReadThisFrame_ = false;        // cleared as each frame ends
    Vector3 frameEye_;                       // this frame's eye, in the current frame's units
    const ViewVolume* frameView_ = nullptr;  // this frame's view while it is drawn
    BitmapFont* labelFont_ = nullptr;        // not owned; null: no names
    // A name placed while the frame's rooms were drawn, in window pixels.
    std::vector<PlacedLabel> queuedLabels_;  // this frame's; kept to reuse its memory
    std::vector<PlacedLabel> drawnLabels_;   // the last frame's, after giving way
    ScreenRect labelViewport_;               // the window the labels were placed in
    std::vector<ScreenRect> labelKeepOut_;   // the overlay's areas, window pixels
    FolderTotals folderTotals_;
    WindowView windowView_ = WindowView::identity(kWindowWidth, kWindowHeight);
    uint64_t sizeScaleAnchor_ = 0;
    uint64_t totalsRevision_ = 0;     // see totalsRevision()
    bool marksKeepable_ = true;       // this frame's; see marksKeepable()
    float drawnWidth_ = 0.0f;         // this frame's drawn room's width, world units
    const Room* markRoom_ = nullptr;  // the search's marked block: its room (null: none),
    size_t markFile_ = 0;             // its index in the room's files
    std::string markName_;            // and its name when marked
    bool replayStill_ = false;
    // Making the list costs the driver more than drawing the frame (it
    // copies every array drawn), so only a view that has stood still for a
    // few frames is kept: a flight that holds one pose for a frame (a key
    // released and pressed again) does not pay for a list it never replays.
    static constexpr int kQuietFramesBeforeKeeping = 2;
    uint32_t stillList_ = 0;  // the kept frame's list (0: none made); deleted with the scene
    bool stillKept_ = false;  // stillList_ holds the frame of stillKey_
    // Quiet frames of stillKey_ in a row: a frame is kept once this many
    // came before it (kQuietFramesBeforeKeeping).
    int quietRun_ = 0;
    StillFrameKey stillKey_;    // the last culled frame's
    GlState stillEndState_;     // the cache as the kept frame left it
    size_t stillSurfaces_ = 0;  // the kept frame's surfaces
    size_t replayedFrames_ = 0;
};
