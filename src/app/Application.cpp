// Application: the entry point's work. Opens the window, sets the display
// toggles, creates the long-lived objects, sets the fixed GL state and runs
// the frame loop; the command-line front adds help, version, a root folder
// and a screenshot mode in front of that.
#include "app/Application.h"

#include <GL/gl.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "app/AppObjects.h"
#include "app/Overlay.h"
#include "app/RememberedSettings.h"
#include "app/RootPath.h"
#include "app/SettingsFile.h"
#include "app/Summary.h"
#include "app/TitleText.h"
#include "app/Tunables.h"
#include "gl/GlState.h"
#include "gl/ViewConstants.h"
#include "gl/WindowView.h"
#include "image/PngWriter.h"
#include "input/Controls.h"
#include "input/DisplayFlags.h"
#include "input/InputState.h"
#include "platform/GlWindow.h"
#include "platform/InputEvent.h"
#include "platform/MessagePump.h"
#include "platform/PlatformState.h"
#include "platform/QuitRequest.h"
#include "scan/TreeScan.h"
#include "world/Room.h"
#include "world/RoomTree.h"

namespace {

const char kUsage[] =
    "Usage: kelvane [OPTIONS] [--] [FOLDER]\n"
    "Flies through the folder tree under FOLDER as nested rooms. Without FOLDER\n"
    "the root is the first line of Path.cfg in the working folder, or the\n"
    "working folder itself.\n"
    "\n"
    "Options:\n"
    "  --screenshot FILE.png  draw without a display, save the last frame as PNG\n"
    "                         and exit\n"
    "  --frames N             frames drawn before the screenshot (default 2)\n"
    "  --draw-all             read the whole tree at start and draw every room\n"
    "                         each frame, not only what can be seen\n"
    "  --size-layout          start in the size layout: each room's floor is a\n"
    "                         treemap of its entries by bytes (key L)\n"
    "  --goto SUBFOLDER       start inside the room of SUBFOLDER, a folder below\n"
    "                         the root (relative to it, or a full path in it)\n"
    "  --keep-inside          walls, floors and tops stop the eye: it stays in\n"
    "                         the rooms (openings still let it through)\n"
    "  --no-settings          neither read nor write the settings file\n"
    "                         ($XDG_CONFIG_HOME/kelvane/settings, by default\n"
    "                         ~/.config/kelvane/settings), which keeps the toggles,\n"
    "                         the window size, V and the size layout between runs\n"
    "  --summary              print the tree's total size, files and folders and\n"
    "                         its 20 largest folders by total size, and exit\n"
    "  --help                 show this help and exit\n"
    "  --version              show the version and exit\n"
    "  --                     end of the options: what follows is the folder\n"
    "\n"
    "Keys: W A S D C Space move, arrows turn, M mouse look, I camera info,\n"
    "F frame rate, B floor openings, N names in the scene, Z sizes, L size\n"
    "layout, F1 or H help, / search (Enter next match, Esc close). Esc or\n"
    "Ctrl+Q quits, as does closing the window.\n"
    "X crosshair; G or a left click flies into the opening aimed at (or down to\n"
    "the floor), U up to the parent room (from outside every room, into the\n"
    "nearest), Home to the start; V speed follows the room (Shift held 10x\n"
    "faster, Ctrl held 10x slower).\n"
    "On what the crosshair points at: O opens it, Shift+O shows it in the file\n"
    "manager, Ctrl+C copies its path, Delete moves it to the trash after a\n"
    "question (Y or Enter yes, N or Esc no). R or F5 reads the room again.\n";

// While a screenshot waits for the scan's totals, each frame leaves the
// scan's threads this long to themselves.
constexpr int kTotalsWaitMs = 5;

int usageError(const char* what, const char* arg) {
    std::fprintf(stderr, "kelvane: %s%s%s\n\n%s", what, arg ? ": " : "", arg ? arg : "", kUsage);
    return 2;
}

}  // namespace

// The back buffer as RGB rows, top row first, written as PNG. The two frame
// buffers are the only large allocations; running out of memory for them
// is a failure to save, not an abort.
bool saveScreenshot(const std::string& path, std::string& problem) {
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[2], height = viewport[3];
    problem = "could not write " + path;
    if (width <= 0 || height <= 0) return false;
    try {
        const size_t rowBytes = size_t(width) * 3;
        std::vector<uint8_t> bottomUp(rowBytes * size_t(height));
        std::vector<uint8_t> topDown(bottomUp.size());
        glFinish();
        glState().setPixelStore(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(viewport[0], viewport[1], width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
        for (int y = 0; y < height; ++y)
            std::memcpy(&topDown[rowBytes * size_t(y)], &bottomUp[rowBytes * size_t(height - 1 - y)], rowBytes);
        return writePng(path, topDown.data(), width, height);
    } catch (const std::bad_alloc&) {
        problem = "not enough memory to save the screenshot as " + path;
        return false;
    }
}

namespace {

// A whole positive number of frames, nothing else in the argument.
bool parseFrames(const char* text, int& frames) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno || end == text || *end || value < 1 || value > 1000000) return false;
    frames = int(value);
    return true;
}

// Puts the camera just under the top of the folder's room, looking down,
// as it stands above the root at the start. A full path must lie in the root.
bool startAtFolder(AppObjects& objects, const std::string& folder) {
    std::string relative = folder;
    const std::string root = objects.root->path();
    if (!relative.empty() && relative[0] == '/') {
        if (relative.compare(0, root.size(), root) != 0 && relative + "/" != root) return false;
        relative = relative.size() > root.size() ? relative.substr(root.size()) : "";
    }
    return placeCameraInFolder(objects, relative);
}

// The search's next match: its folder's room, built on the way as --goto
// does, with the camera put where --goto puts it. The prompt line says
// which match of how many, or that none matched.
void goToNextMatch(AppObjects& objects) {
    std::string folder;
    if (!objects.search->next(folder)) {
        objects.searchStatus = "no match";
        return;
    }
    objects.searchStatus =
        std::to_string(objects.search->position()) + " of " + std::to_string(objects.search->matchCount());
    if (!placeCameraInFolder(objects, folder)) objects.searchStatus += ", cannot go there";
}

// The frame's typed keys: the search prompt's editing and commands, and the
// quit keys, which close the window the way its close box does.
void takeTypedKeys(AppObjects& objects) {
    // With the prompt closed the action keys come first (the trash
    // question takes every key while it shows).
    // The frame that answers still counts as asking, so the answer's key
    // (N names, Y) does not toggle anything on its release.
    if (objects.actions) {
        const bool askedBefore = objects.actions->asking();
        if (!objects.prompt.isOpen())
            inputState.frameTypedCount =
                objects.actions->take(inputState.frameTyped, inputState.frameTypedCount, objects, timeGetTime());
        displayFlags.trashQuestion = askedBefore || objects.actions->asking();
    }
    const SearchPrompt::Commands commands = objects.prompt.take(inputState.frameTyped, inputState.frameTypedCount);
    inputState.frameTypedCount = 0;  // taken once, whoever draws the next frame
    displayFlags.searchPrompt = objects.prompt.isOpen();
    if (commands.queryChanged) {
        objects.search->setQuery(objects.prompt.query());
        objects.searchStatus.clear();
    }
    for (int i = 0; i < commands.nextMatches; ++i) goToNextMatch(objects);
    if (commands.quit) {
        objects.quitPosted = true;
        postWindowClose();
    }
}

// Worker threads of the background scan: two read folders in parallel while
// the frame thread draws; at their lowered priority they give way to it.
const int kBackgroundScanThreads = 2;
// The summary has the machine to itself: both cores read folders.
const int kSummaryThreads = 2;
// How often a progress figure in the title may change, ms.
const uint32_t kProgressTitleEveryMs = 250;

// What the title shows and when it last changed; the window system hears
// only of real changes.
struct TitleState {
    std::string shown = "Kelvane";  // as the window was created
    std::string progress;           // the progress part last shown
    uint32_t progressAt = 0;        // when it was worked out, ms
    bool progressKnown = false;
    AppObjects* objects = nullptr;  // while the frame loop runs
    uint32_t frameStart = 0;        // ms, the current frame's start
    size_t foldersAtFrameStart = 0;
    size_t entriesAtFrameStart = 0;
};
TitleState gTitle;

// Whether the help has been shown, in this run or, by the settings, an
// earlier one: until then the title says how to open it.
bool gHelpSeen = false;

// A missing file leaves the defaults; an unreadable or damaged one too,
// after one line that says so, and is left as it is for the person to
// mend: false then, and nothing is written over it at the end.
bool loadSettings(const std::string& path, SettingsFile& file, RememberedSettings& remembered) {
    if (path.empty()) return true;
    std::string problem;
    if (!file.read(path)) {
        problem = file.problem();
    } else if (remembered.takeFrom(file, problem)) {
        return true;
    }
    std::fprintf(stderr, "kelvane: settings %s ignored, defaults used: %s\n", path.c_str(), problem.c_str());
    return false;
}

// What the settings file would keep of the viewer as it is now.
RememberedSettings rememberedNow(const AppObjects& objects, const RememberedSettings& start) {
    RememberedSettings now = start;
    now.flags = displayFlags;
    now.crosshair = objects.reach.crosshairOn();
    now.roomSpeed = objects.reach.roomSpeedOn();
    now.helpSeen = gHelpSeen;
    if (platformState.windowWidth > 0 && platformState.windowHeight > 0) {
        now.windowWidth = platformState.windowWidth;
        now.windowHeight = platformState.windowHeight;
    }
    return now;
}

void showTitle(const std::string& title) {
    if (title == gTitle.shown) return;
    setWindowTitle(title.c_str());
    gTitle.shown = title;
}

// The folder under the camera, as the overlay names it.
std::string currentFolder(const AppObjects& objects) {
    const Room* room = objects.rooms->roomAt(Vector3(objects.camera->eyePosition()));
    return room ? room->path() : "";
}

// After a frame: the current folder, and the scan's progress while it has
// been running for long enough (its figures at most a few times a second).
void updateTitle(const AppObjects& objects, uint32_t now) {
    std::string progress;
    if (objects.scan) {
        const ScanProgress scan = objects.scan->progress();
        if (progressWorthShowing(scan)) {
            if (!gTitle.progressKnown || now - gTitle.progressAt >= kProgressTitleEveryMs) {
                gTitle.progress = progressText(scan);
                gTitle.progressAt = now;
                gTitle.progressKnown = true;
            }
            progress = gTitle.progress;
        }
    }
    if (displayFlags.showHelp) gHelpSeen = true;
    showTitle(titleText(currentFolder(objects), progress, !gHelpSeen));
}

// Whether the keys waiting in the queue quit, read as the next frame's
// typed keys will be: Esc with the search prompt closed, or Ctrl+Q.
bool quitKeyQueued(const SearchPrompt& prompt) {
    InputEvent queued[kTypedBufferSize];
    const int count = peekQueuedKeys(queued, kTypedBufferSize);
    TypedKey keys[kTypedBufferSize];
    int typed = 0;
    for (int i = 0; i < count; ++i) {
        const InputEvent& event = queued[i];
        if (event.kind == InputEvent::KeyDown && typed < kTypedBufferSize)
            keys[typed++] = {event.key, event.modifiers, 0};
        if (event.kind != InputEvent::Text) continue;
        for (const char* c = event.text; c < event.text + InputEvent::kTextBytes && *c && typed < kTypedBufferSize; ++c)
            keys[typed++] = {0, 0, *c};
    }
    SearchPrompt trial = prompt;  // the real prompt takes them in the next frame
    return trial.take(keys, typed).quit;
}

// Runs between room builds inside a frame and every so many entries of a
// folder being listed: the window's close and the quit keys, and once a
// frame has taken longer than the announcement delay, the folders it has
// read so far in the title.
void pollDuringFrame() {
    pollQuitEvents();
    // While the trash question shows, Esc answers it: no queued key quits.
    const bool asking = gTitle.objects && gTitle.objects->actions && gTitle.objects->actions->asking();
    if (!quitFlagSet() && !asking && quitKeyQueued(gTitle.objects ? gTitle.objects->prompt : SearchPrompt()))
        requestQuit();
    if (!gTitle.objects) return;
    const uint32_t now = timeGetTime();
    const uint32_t spent = now - gTitle.frameStart;
    if (spent < kAnnounceAfterMs) return;
    const DirectoryReader& reader = *gTitle.objects->reader;
    ScanProgress frame;
    frame.started = true;
    frame.folders = reader.foldersListed() - gTitle.foldersAtFrameStart;
    frame.entries = reader.entriesListed() - gTitle.entriesAtFrameStart;
    frame.elapsedMs = spent;
    showTitle(titleText("", progressText(frame), !gHelpSeen));
}

void markFrameStart(const AppObjects& objects) {
    gTitle.frameStart = timeGetTime();
    gTitle.foldersAtFrameStart = objects.reader->foldersListed();
    gTitle.entriesAtFrameStart = objects.reader->entriesListed();
}

}  // namespace

void followLayout(AppObjects& objects) {
    takeTotals(objects);
    const RoomLayout wanted = displayFlags.sizeLayout ? RoomLayout::Size : RoomLayout::Grid;
    RoomTree& rooms = *objects.rooms;
    double shift[3];
    RoomTree::EyeAnchor start = rooms.anchorOf(objects.reach.startPosition());
    if (rooms.setLayout(wanted, Vector3(objects.camera->eyePosition()), shift)) {
        objects.camera->shift(shift);
        objects.reach.layoutMoved(shift, rooms.placeOf(start, objects.reach.startPosition()));
    }
    start = rooms.anchorOf(objects.reach.startPosition());
    if (rooms.relayOutSome(Vector3(objects.camera->eyePosition()), shift)) {
        objects.camera->shift(shift);
        objects.reach.layoutMoved(shift, rooms.placeOf(start, objects.reach.startPosition()));
    }
}

void followEyeWithFrame(AppObjects& objects) {
    double shift[3];
    if (!objects.rooms->followEye(Vector3(objects.camera->eyePosition()), shift)) return;
    objects.camera->shift(shift);
    objects.reach.frameMoved(shift);
}

bool placeCameraInFolder(AppObjects& objects, const std::string& relative) {
    Room* room = objects.rooms->buildRoomAtPath(*objects.root, relative, *objects.reader);
    if (!room) return false;
    // A deep room first becomes the frame's origin, so that the eye is
    // placed to a fraction of its width.
    double shift[3];
    if (objects.rooms->followRoom(*room, false, shift)) objects.reach.frameMoved(shift);
    const Vector3 eye = roomEntryEye(*room);
    std::unique_ptr<Camera> camera(new (std::nothrow) Camera(&eye, nullptr));
    if (!camera) return false;
    objects.camera = std::move(camera);
    return true;
}

bool checkRootFolderArgument(const char* folder, std::string& problem) {
    if (!folder || !*folder) {
        problem = "the folder name is empty";
        return false;
    }
    struct stat info;
    if (::stat(folder, &info) != 0) {
        problem = std::string("cannot open the folder ") + folder + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        problem = std::string("not a folder: ") + folder;
        return false;
    }
    return true;
}

uint32_t advanceFrameClock(uint32_t& lastTick, uint32_t now) {
    const uint32_t frameMs = now - lastTick;  // unsigned: right across the wrap
    lastTick = now;
    return frameMs;
}

// A square frustum (the picture is stretched to the 4:3 window) and linear
// fog to black over the last tenth of the depth range; fog itself is turned
// on by the overlay at the end of the first frame. The switches, colour and
// bindings go through the GL state cache, which forgets first what it knew
// of an earlier context.
void setFixedGlState() {
    GlState& gl = glState();
    gl.forget();
    glClearColor(0, 0, 0, 0);
    const float white[3] = {1, 1, 1};
    gl.setColour(white);
    glDepthFunc(GL_LEQUAL);
    glClearDepth(1.0);
    gl.apply(GlState::Pass{GlState::kDepthTest, GlState::kDepthTest});
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, kNearPlane, kFarPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl.apply(GlState::Pass{GlState::kTexture2D, GlState::kTexture2D});
    glShadeModel(GL_SMOOTH);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_DENSITY, 1.0f);
    glFogf(GL_FOG_START, kFogStart);
    glFogf(GL_FOG_END, kFogEnd);
    const GLfloat fogColour[4] = {0, 0, 0, 0};
    glFogfv(GL_FOG_COLOR, fogColour);
}

DisplayOptions displayOptionsOf(const DisplayFlags& flags) {
    DisplayOptions options;
    options.portalStencil = flags.portalStencil;
    options.showNames = flags.showNames;
    options.sizeMode = flags.sizeMode;
    return options;
}

bool renderFrame(AppObjects& objects, uint32_t& lastTick) {
    // A window resized since the last frame: view and projection follow.
    // At the first size nothing is set again, so the picture stays the same.
    const int width = platformState.windowWidth, height = platformState.windowHeight;
    if (width > 0 && height > 0 && (width != objects.viewWidth || height != objects.viewHeight)) {
        objects.scene->setWindowView(fitViewToWindow(width, height));
        objects.viewWidth = width;
        objects.viewHeight = height;
    }
    // The stencil buffer is left alone: the room drawing keeps it.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const uint32_t frameMs = advanceFrameClock(lastTick, timeGetTime());
    const float frameSeconds = float(frameMs) / 1000.0f;
    takeTypedKeys(objects);
    objects.refresh.follow(objects, timeGetTime());
    if (objects.actions) {
        const std::string news = objects.refresh.takeNews();
        if (!news.empty()) objects.actions->say(news, timeGetTime());
        if (!objects.watchProblemSaid && !objects.refresh.watchProblem().empty()) {
            objects.actions->say(objects.refresh.watchProblem(), timeGetTime());
            objects.watchProblemSaid = true;
        }
    }
    objects.reach.beforeControls(*objects.camera, *objects.rooms);
    applyControls(frameSeconds, *objects.camera);
    objects.reach.afterControls(frameSeconds, objects);
    inputState.frameKeyEventCount = 0;  // each tap counts once, whoever draws the next frame
    followLayout(objects);
    followEyeWithFrame(objects);
    objects.scene->setDisplayOptions(displayOptionsOf(displayFlags));
    // Names in the scene keep off the overlay's own lines and legends.
    objects.scene->setLabelKeepOut(displayFlags.showNames ? overlayTextAreas(objects) : std::vector<ScreenRect>());
    objects.scene->drawFrame(*objects.camera, *objects.reader);
    objects.reach.traceRoom(*objects.camera, *objects.rooms);
    // A frame a quit cut short is never shown: no overlay for it either.
    if (quitFlagSet()) return true;
    // The info line names what the crosshair points at, while it shows.
    displayFlags.showInfoLine = objects.reach.crosshairOn();
    if (overlayWanted() || objects.reach.wantsOverlay() ||
        (objects.actions && !objects.actions->line(timeGetTime()).empty()))
        drawOverlay(objects, frameMs);
    return true;
}

namespace {
// The frame loop over created objects until a quit, a failure or the
// screenshot; the exit code.
int runFrameLoop(AppObjects& objects, const RunOptions& options);
}  // namespace

int runApplicationWith(const RunOptions& options) {
    const bool screenshot = !options.screenshotPath.empty();
    if (screenshot) setHeadless(true);
    // Ours before the window layer starts, so that it leaves them to us; a
    // quit from an earlier run in this process is forgotten first.
    clearQuitRequest();
    installQuitSignalHandlers();

    displayFlags.mouseLook = false;
    displayFlags.showCameraInfo = true;
    displayFlags.showFps = true;
    displayFlags.portalStencil = true;
    displayFlags.showHelp = false;
    displayFlags.showNames = false;
    displayFlags.sizeMode = false;
    displayFlags.sizeLayout = false;
    displayFlags.searchPrompt = false;

    // The settings file over those, then the options over the file. A
    // screenshot draws what its options say, whatever a person has set.
    std::string settingsAt = screenshot || options.noSettings
                                 ? std::string()
                                 : settingsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    SettingsFile settings;
    RememberedSettings fromFile;
    fromFile.flags = displayFlags;
    if (!loadSettings(settingsAt, settings, fromFile)) settingsAt.clear();
    displayFlags = fromFile.flags;
    if (options.sizeLayout) displayFlags.sizeLayout = true;
    gHelpSeen = fromFile.helpSeen;

    if (createGlWindow("Kelvane", GLW_DOUBLEBUFFER | GLW_DEPTH | GLW_STENCIL, 0, 0, fromFile.windowWidth,
                       fromFile.windowHeight) != 0)
        return 1;
    // A new context: nothing the cache knew of another one holds here.
    glState().forget();

    // A close of the window or a quit key is seen inside long work too
    // (listing the root, building rooms), and a long frame says what it is
    // reading.
    gTitle = TitleState();
    setQuitPoller(pollDuringFrame);
    AppObjects objects;
    if (!createAppObjects(objects)) {
        setQuitPoller(nullptr);
        return 1;
    }
    gTitle.objects = &objects;
    objects.reach.setCrosshair(fromFile.crosshair);
    objects.reach.setRoomSpeed(fromFile.roomSpeed);
    const RememberedSettings atStart = rememberedNow(objects, fromFile);
    const int result = runFrameLoop(objects, options);
    if (result == 0 && !settingsAt.empty()) {
        fromFile.putInto(settings, atStart, rememberedNow(objects, fromFile));
        if (!settings.write(settingsAt))
            std::fprintf(stderr, "kelvane: settings not saved: %s\n", settings.problem().c_str());
    }
    // The one way out of the loop, whatever ended it: the scan's workers
    // are stopped and joined here, the rest of the objects go on return,
    // and the window after them (in main).
    setQuitPoller(nullptr);
    gTitle.objects = nullptr;
    destroyAppObjects(objects);
    return result;
}

namespace {

int runFrameLoop(AppObjects& objects, const RunOptions& options) {
    const bool screenshot = !options.screenshotPath.empty();
    const char kStopped[] = "kelvane: stopped before the screenshot was taken\n";
    objects.scene->setDrawAll(options.drawAll);
    objects.reach.setKeepInside(options.keepInside);
    if (!options.gotoFolder.empty() && !startAtFolder(objects, options.gotoFolder)) {
        // A quit on the way there is a quit, not a wrong folder.
        if (quitFlagSet()) {
            if (screenshot) std::fputs(kStopped, stderr);
            return screenshot ? 1 : 0;
        }
        std::fprintf(stderr, "kelvane: --goto: %s is no folder below %s\n", options.gotoFolder.c_str(),
                     objects.root->path().c_str());
        return 2;
    }

    uint32_t lastTick = timeGetTime();
    setFixedGlState();

    // A screenshot run that ends before its last frame has written nothing,
    // and says so.
    int result = screenshot ? 1 : 0;
    int framesLeft = options.frames;
    bool scanTried = false;  // the background scan has been started (or could not be)
    // Debug builds (and runs with KELVANE_GL_CHECKS set) check the GL state
    // each frame leaves behind; a fault ends the run with exit code 1.
    const bool checkFrames = GlState::checksEnabled();
    for (;;) {
        markFrameStart(objects);
        if (!renderFrame(objects, lastTick)) break;
        // A quit during the frame left it unfinished: it is neither saved
        // nor shown.
        if (quitFlagSet()) {
            if (screenshot) std::fputs(kStopped, stderr);
            break;
        }
        if (checkFrames) {
            const std::string fault = glState().checkEndOfFrame();
            if (!fault.empty()) {
                std::fprintf(stderr, "kelvane: GL state check failed after a frame: %s\n", fault.c_str());
                result = 1;
                break;
            }
        }
        // In the size layout the picture shows the real sizes: its last
        // frame waits for the scan's totals and for the rooms laid out
        // again from them.
        const bool waitForTotals =
            screenshot && framesLeft <= 1 && displayFlags.sizeLayout &&
            (!scanTried || (objects.scan && (!objects.totalsTaken || objects.rooms->relayoutsPending() > 0)));
        if (waitForTotals) std::this_thread::sleep_for(std::chrono::milliseconds(kTotalsWaitMs));
        if (screenshot && !waitForTotals && --framesLeft <= 0) {
            std::string problem;
            if (saveScreenshot(options.screenshotPath, problem))
                result = 0;
            else
                std::fprintf(stderr, "kelvane: %s\n", problem.c_str());
            break;
        }
        // The driver frees a frame's textures, uploads and queued work only
        // once it knows the frame's rendering is done. A window's swap waits
        // for that; the offscreen window's swap does not, so without this
        // wait the resident size grew with every frame, without end.
        if (screenshot) glFinish();
        swapBuffers();
        updateTitle(objects, timeGetTime());
        // The whole tree is read in the background from the second frame
        // on, so the first frame never waits for it.
        if (!objects.scan) startBackgroundScan(objects, kBackgroundScanThreads);
        scanTried = true;
        if (pumpMessages() != 0) {
            if (screenshot) std::fputs(kStopped, stderr);
            break;
        }
    }
    return result;
}

}  // namespace

int runKelvane(int argc, char** argv) {
    RunOptions options;
    const char* folder = nullptr;
    bool framesGiven = false;
    bool summary = false;
    bool optionsEnded = false;  // after "--" every argument is a folder
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (optionsEnded || arg[0] != '-') {
            if (folder) return usageError("only one folder can be given", arg);
            folder = arg;
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
            continue;
        }
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::printf("kelvane %s\n", KELVANE_VERSION);
            return 0;
        }
        if (std::strcmp(arg, "--screenshot") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == 0) return usageError("--screenshot needs a file name", nullptr);
            options.screenshotPath = argv[++i];
        } else if (std::strcmp(arg, "--summary") == 0) {
            summary = true;
        } else if (std::strcmp(arg, "--draw-all") == 0) {
            options.drawAll = true;
        } else if (std::strcmp(arg, "--keep-inside") == 0) {
            options.keepInside = true;
        } else if (std::strcmp(arg, "--size-layout") == 0) {
            options.sizeLayout = true;
        } else if (std::strcmp(arg, "--no-settings") == 0) {
            options.noSettings = true;
        } else if (std::strcmp(arg, "--goto") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == 0) return usageError("--goto needs a folder", nullptr);
            options.gotoFolder = argv[++i];
        } else if (std::strcmp(arg, "--frames") == 0) {
            if (i + 1 >= argc || !parseFrames(argv[i + 1], options.frames))
                return usageError("--frames needs a whole number of frames from 1",
                                  i + 1 < argc ? argv[i + 1] : nullptr);
            ++i;
            framesGiven = true;
        } else {
            return usageError("unknown option", arg);
        }
    }
    if (framesGiven && options.screenshotPath.empty())
        return usageError("--frames only goes with --screenshot", nullptr);
    if (summary && (!options.screenshotPath.empty() || options.drawAll || !options.gotoFolder.empty() ||
                    options.keepInside || options.sizeLayout))
        return usageError("--summary goes with no other option but a folder", nullptr);
    if (folder) {
        // A folder the user names must be one: an empty name, a missing
        // one or a file would otherwise show an empty world without a word.
        // (A root from "Path.cfg" keeps showing an empty room instead.)
        std::string problem;
        if (!checkRootFolderArgument(folder, problem)) return usageError(problem.c_str(), nullptr);
        setRootFolder(folder);
    }
    if (summary) {
        // A whole folder: a root line from Path.cfg without its "/" still
        // names the folder, not a prefix of names in its parent.
        std::string root = rootFolder();
        if (root.empty() || root.back() != '/') root.push_back('/');
        return printSummary(root, kSummaryThreads, stdout);
    }
    return runApplicationWith(options);
}
