// AppObjects: the long-lived objects the frame loop works on, created once
// at start-up. destroyAppObjects stops the background scan (its workers
// joined), then destroys the loader, the font and the reader; the camera,
// the scene (with every room) and the rest go with the AppObjects value,
// all while the window's GL context is still there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/FolderSearch.h"
#include "app/FrameRate.h"
#include "app/ItemActions.h"
#include "app/Reach.h"
#include "app/RoomRefresh.h"
#include "app/SearchPrompt.h"
#include "app/WindowTitle.h"
#include "camera/Camera.h"
#include "folders/DirectoryReader.h"
#include "folders/SizeMeasure.h"
#include "gl/GlState.h"
#include "image/TgaLoader.h"
#include "input/Controls.h"
#include "input/DisplayFlags.h"
#include "input/InputState.h"
#include "platform/GlWindow.h"
#include "platform/QuitPoller.h"
#include "render/Scene.h"
#include "scan/TreeScan.h"
#include "text/BitmapFont.h"
#include "world/RoomTree.h"

class Room;
class TreeIndex;

struct AppObjects {
    // The application's own state, passed from here to whoever needs it:
    // the window, the folder the root room shows, the keys and the mouse as
    // the pump left them, what the controls keep between frames, the
    // toggles, the title and the quit check the long work polls.
    // Set before createAppObjects; not owned: it outlives these objects.
    // Null: drawing on a context of the caller's (tests), no title, no size.
    GlWindow* window = nullptr;
    std::string rootPath;  // set before createAppObjects; empty: Path.cfg's (app/RootPath.h)
    QuitPoller quitPoller;
    InputState input;
    Controls controls;
    DisplayFlags flags;
    WindowTitle title;
    // The window's GL context's state cache, for everything that draws in
    // it: the font, the texture loader, the scene, the overlay, the frame.
    // The objects are made right after the context, so it starts knowing
    // nothing, as a new context's cache must; declared before what holds
    // it, so it outlives them.
    GlState gl;

    std::unique_ptr<DirectoryReader> reader;
    std::unique_ptr<TreeScan> scan;  // the background scan, once started; the reader may list from its index
    std::unique_ptr<BitmapFont> font;
    std::unique_ptr<Camera> camera;
    std::unique_ptr<TgaLoader> loader;
    uint32_t textures[2] = {0, 0};    // room surfaces, file blocks
    std::unique_ptr<RoomTree> rooms;  // every room; outlives the scene that draws them
    std::unique_ptr<Scene> scene;
    Room* root = nullptr;                   // owned by rooms
    SearchPrompt prompt;                    // the search prompt's text; open or not
    std::unique_ptr<FolderSearch> search;   // over the rooms built so far, or the index
    std::string searchStatus;               // the prompt line's state ("2 of 5", "no match")
    std::string searchProblem;              // said after it until the text changes ("cannot go there")
    int searchGoes = 0;                     // Enter presses waiting for the list to be ready
    int searchSteps = 0;                    // Down less Up presses waiting for it
    int viewWidth = 640, viewHeight = 480;  // window size the view was last fitted to, pixels
    bool quitPosted = false;                // a quit key asked for the window's close
    bool resumed = false;                   // the next frame follows a rest: its clock starts anew
    FrameRate rate;                         // the frame-rate text's figure
    const TreeIndex* index = nullptr;       // the whole tree's index once connected; not owned
    bool totalsTaken = false;               // the index's totals have been handed to the rooms
    uint64_t sizeScaleAnchors[2] = {0, 0};  // per SizeMeasure: the largest folder's total, once totals are taken
    Reach reach;                            // the crosshair, flights and speed mode
    std::unique_ptr<ItemActions> actions;   // O, Shift+O, Ctrl+C, Delete, R on the item under the crosshair
    RoomRefresh refresh;                    // built rooms follow the disk
    bool watchProblemSaid = false;          // the watch limit's line has been shown
    // False for a world read from a saved scan: actions and refreshes then
    // refuse, since the rooms are not the disk.
    bool worldIsDisk = true;
    bool oneFileSystem = false;  // set before creation: rooms and scan stay on the root's file system
    // A saved scan shown instead of the disk: its index (owned by whoever
    // read it, for the objects' whole life) is the only source of folders.
    const TreeIndex* savedScan = nullptr;
    std::string savedTitle;         // "saved scan of ..." for the title
    int64_t savedTimestamp = 0;     // the saved scan's own time (0: not said)
    bool saveLatched = false;       // the save key is held (keyTaps)
    std::string saveMessage;        // the overlay's line after a save, while it shows
    std::string tracedInfoLine;     // the info line last traced (KELVANE_TRACE_ROOM)
    uint32_t saveMessageUntil = 0;  // ms clock
};

// The search over the rooms the scene has built: their openings and files
// whose name the pattern matches (paths relative to the root's path,
// folders ending with "/").
void searchBuiltRooms(const RoomTree& rooms, const std::string& rootPath, const NamePattern& pattern,
                      std::vector<SearchRow>& rows);

// Hands the search and the size mode's folder totals to the index of the
// whole tree (null: back to the rooms built so far). The index must outlive
// the objects or be disconnected first.
void connectIndex(AppObjects& objects, const TreeIndex* index);

// Once the connected index has its totals (the scan has finished): the
// size layout's colour scale is anchored at the tree's largest folder (by
// either measure, so a switch needs no new search) and rooms laid out from
// provisional bytes are queued to be laid out again. Does nothing before,
// or after it has done so once.
void takeTotals(AppObjects& objects);

// Sizes by `measure` from the next frame on: the rooms (the size layout's
// cells, laid out again over the next frames) and the colour scale's anchor.
void useSizeMeasure(AppObjects& objects, SizeMeasure measure);

// Needs the current GL context. False when start-up must end with exit code
// 1; the members made so far are then destroyed as destroyAppObjects would.
bool createAppObjects(AppObjects& objects);
void destroyAppObjects(AppObjects& objects);

// Starts the background scan of the tree below the root and lets the reader
// take later rooms' listings from its index. Nothing happens for a root
// path that does not end with "/" (a name prefix, not a whole folder).
void startBackgroundScan(AppObjects& objects, int threads);

// Lists the root folder into the root room and registers it with the scene.
// Null, after a one-line message, when memory runs out on the way: without
// its root room the viewer has nothing to show, so start-up ends there.
Room* buildRootRoom(const std::string& rootPath, DirectoryReader& reader, RoomTree& rooms);
