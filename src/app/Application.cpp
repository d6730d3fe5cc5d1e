// Application: the entry point's work. Opens the window, sets the display
// toggles, creates the long-lived objects, sets the fixed GL state and runs
// the frame loop; the command-line front adds help, version, a root folder
// and a screenshot mode in front of that.
#include "app/Application.h"

#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/AppObjects.h"
#include "app/Overlay.h"
#include "app/RememberedSettings.h"
#include "app/RootPath.h"
#include "app/SavedScanFile.h"
#include "app/ScanPacer.h"
#include "app/SettingsFile.h"
#include "app/Summary.h"
#include "app/TitleText.h"
#include "app/Tunables.h"
#include "folders/DirectoryReader.h"
#include "gl/GlState.h"
#include "gl/ViewConstants.h"
#include "gl/WindowView.h"
#include "image/PngWriter.h"
#include "input/Controls.h"
#include "input/DisplayFlags.h"
#include "input/InputDevices.h"
#include "input/InputPump.h"
#include "input/InputState.h"
#include "platform/GlWindow.h"
#include "platform/InputEvent.h"
#include "platform/MessagePump.h"
#include "platform/QuitRequest.h"
#include "scan/PrintableName.h"
#include "scan/TreeIndex.h"
#include "scan/TreeScan.h"
#include "world/BlockView.h"
#include "world/Room.h"
#include "world/RoomTree.h"

namespace {

// What a screenshot run that a quit ended before its last frame says.
const char kStoppedBeforeScreenshot[] = "kelvane: stopped before the screenshot was taken\n";

const char kUsage[] =
    "Usage: kelvane [OPTIONS] [--] [FOLDER]\n"
    "       kelvane -f FILE [OPTIONS]      (a saved scan instead of a folder)\n"
    "       kelvane -o FILE [--] [FOLDER]  (save a scan of FOLDER and exit)\n"
    "Flies through the folder tree under FOLDER as nested rooms. Without FOLDER\n"
    "the root is the first line of Path.cfg in the working folder, or the\n"
    "working folder itself.\n"
    "\n"
    "Options:\n"
    "  --screenshot FILE.png  draw without a display, save the last frame as PNG\n"
    "                         and exit\n"
    "  --frames N             frames drawn before the screenshot (default 2)\n"
    "  --size WxH             the window's (and the screenshot's) size in pixels\n"
    "                         (default 640x480)\n"
    "  --fullscreen           start full screen (F11 switches)\n"
    "  --draw-all             read the whole tree at start and draw every room\n"
    "                         each frame, not only what can be seen\n"
    "  --size-layout          start in the size layout: each room's floor is a\n"
    "                         treemap of its entries by bytes (key L)\n"
    "  --disk-usage           sizes are disk usage: the blocks files occupy, as\n"
    "                         du counts by default (key K; also with --summary)\n"
    "  --apparent-size        sizes are apparent sizes, what files hold (the\n"
    "                         default; key K; also with --summary)\n"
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
    "  -x, --one-file-system  stay on the root's file system: folders on others\n"
    "                         (mount points below the root) are left out\n"
    "  --top N                with --summary: list the N largest (default 20)\n"
    "  --depth N              with --summary: only folders at most N levels down\n"
    "  --files                with --summary: list the largest files instead\n"
    "  --exclude PATTERN      with --summary: leave out entries whose name matches\n"
    "                         the shell pattern (repeatable)\n"
    "  --include-kernfs       with --summary: count kernel file systems (proc,\n"
    "                         sysfs, cgroup, ...), which it skips otherwise\n"
    "  --json                 with --summary: print one JSON object, bytes as\n"
    "                         whole numbers, names as they are\n"
    "  -0                     with --summary: print records \"BYTES<tab>PATH\" each\n"
    "                         ended by a NUL byte, names as they are\n"
    "  -f FILE                show a saved scan (JSON export format, plain or\n"
    "                         zstd; - is standard input) instead of a folder\n"
    "  -o FILE                scan FOLDER, write it as a saved scan to FILE\n"
    "                         (zstd when FILE ends in .zst; - is standard\n"
    "                         output) and exit; with -f, write that scan again\n"
    "  --help                 show this help and exit\n"
    "  --version              show the version and exit\n"
    "  --                     end of the options: what follows is the folder\n"
    "\n"
    "Keys: W A S D C Space move, arrows turn, M mouse look, I camera info,\n"
    "F frame rate, B floor openings, N names in the scene, Z sizes, L size\n"
    "layout, F1 or H help, F2 save the scan, / search (* and ? wildcards;\n"
    "Up/Down choose, Enter goes, Esc closes; best first: exact name, then names\n"
    "that begin with the text, then the rest, shorter paths first), F11 full\n"
    "screen. Esc or Ctrl+Q quits, as does closing the window (Esc clears a\n"
    "search's outline first).\n"
    "K switches sizes between apparent size and disk usage.\n"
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

// Help and version text to standard output: exit code 0, or 1 with the
// reason on standard error when it could not be written (a closed output,
// a full disk).
int printInfo(const std::string& text) {
    errno = 0;
    const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (written) return 0;
    std::fprintf(stderr, "kelvane: cannot write to standard output: %s\n", std::strerror(errno ? errno : EIO));
    return 1;
}

// A command-line mistake: one line that names it, and where to read more.
int usageError(const char* what, const char* arg) {
    std::fprintf(stderr, "kelvane: %s%s%s\nTry 'kelvane --help' for the options.\n", what, arg ? ": " : "",
                 arg ? printableName(arg).c_str() : "");
    return 2;
}

}  // namespace

// The back buffer as RGB rows, top row first, written as PNG. The two frame
// buffers are the only large allocations; running out of memory for them
// is a failure to save, not an abort.
bool saveScreenshot(GlState& gl, const std::string& path, std::string& problem) {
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
        gl.setPixelStore(GL_PACK_ALIGNMENT, 1);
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

// A whole number from `least` up, nothing else in the argument.
bool parseWhole(const char* text, long least, long& value) {
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return !errno && end != text && !*end && value >= least && value <= 1000000000L;
}

// A whole positive number of frames, nothing else in the argument.
bool parseFrames(const char* text, int& frames) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno || end == text || *end || value < 1 || value > 1000000) return false;
    frames = int(value);
    return true;
}

// The smallest and largest window side --size takes, pixels: room for the
// overlay's lines at one end, the GL driver's largest buffer at the other.
const int kSmallestSide = 64;
const int kLargestSide = 16384;

// WIDTHxHEIGHT, two whole numbers of pixels, nothing else in the argument.
bool parseSize(const char* text, int& width, int& height) {
    int w = 0, h = 0;
    char x = 0;
    int used = 0;
    if (std::sscanf(text, "%d%c%d%n", &w, &x, &h, &used) != 3 || text[used] != 0) return false;
    if (x != 'x' && x != 'X') return false;
    if (text[0] < '0' || text[0] > '9') return false;
    const char* second = std::strpbrk(text, "xX") + 1;
    if (*second < '0' || *second > '9') return false;
    if (w < kSmallestSide || h < kSmallestSide || w > kLargestSide || h > kLargestSide) return false;
    width = w;
    height = h;
    return true;
}

// Whether a path steps up with "..": --goto follows no such step below the
// root, where it could climb out of it or through a link's target.
bool stepsUp(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

// The real location of a path (links and "." resolved), or "" with errno.
std::string realLocation(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return "";
    std::string location(resolved);
    std::free(resolved);
    return location;
}

// Where `folder` (a path from the working folder) lies below the root,
// compared as real locations, so that "./root/a", "//root/a" and
// "/abs/root/a" all find a in a root written any of those ways. False with
// the reason when it does not lie there.
bool locationBelowRoot(const std::string& root, const std::string& folder, std::string& relative,
                       std::string& problem) {
    const std::string target = realLocation(folder);
    if (target.empty()) {
        problem = printableName(folder) + ": " + std::strerror(errno);
        return false;
    }
    const std::string top = realLocation(root.empty() ? "." : root);
    const std::string prefix = top == "/" ? top : top + "/";
    if (!top.empty() && target == top) {
        relative.clear();
        return true;
    }
    if (top.empty() || target.compare(0, prefix.size(), prefix) != 0) {
        problem = printableName(folder) + " is not below the root " + printableName(root);
        return false;
    }
    relative = target.substr(prefix.size());
    return true;
}

// Why the folder `relative` below the root could not be reached: the walk
// from the root's descriptor is tried again and its error named.
std::string whyNotReached(AppObjects& objects, const std::string& shown, const std::string& relative) {
    const int fd = objects.reader->openFolderBelowRoot(relative, false);
    const int error = errno;
    if (fd >= 0) {
        ::close(fd);
        return shown + " cannot be shown";
    }
    const std::string root = printableName(objects.root->path());
    switch (error) {
    case ENOENT: return "there is no folder " + shown + " below " + root;
    case ENOTDIR: return shown + " is not a folder";
    case ELOOP: return shown + " passes through a link, and links below the root are not followed";
    default: return shown + " cannot be read: " + std::strerror(error);
    }
}

// Puts the camera just under the top of the folder's room, looking down,
// as it stands above the root at the start. The folder is relative to the
// root or, when it is not found there, a path (from the working folder or
// absolute) whose real location lies below the root's. False with the
// reason otherwise.
bool startAtFolder(AppObjects& objects, const std::string& folder, std::string& problem) {
    const std::string shown = printableName(folder);
    if (stepsUp(folder)) {
        problem = shown + ": \"..\" is not followed below the root; name the folder without it";
        return false;
    }
    std::string relative = folder;
    bool placed = folder[0] != '/' && placeCameraInFolder(objects, relative);
    if (!placed && !quitFlagSet()) {
        struct stat info;
        // A path that names nothing from the working folder is meant below the root.
        const bool fromWorkingFolder = folder[0] == '/' || ::stat(folder.c_str(), &info) == 0;
        if (fromWorkingFolder && !locationBelowRoot(objects.root->path(), folder, relative, problem)) return false;
        placed = fromWorkingFolder && placeCameraInFolder(objects, relative);
    }
    if (!placed) {
        if (!quitFlagSet()) problem = whyNotReached(objects, shown, relative);
        return false;
    }
    // A folder that cannot be read is still a room, an empty one: said so.
    const int fd = objects.reader->openFolderBelowRoot(relative, false);
    if (fd >= 0)
        ::close(fd);
    else
        std::fprintf(stderr, "kelvane: --goto: %s cannot be read (%s): its room is empty\n", shown.c_str(),
                     std::strerror(errno));
    return true;
}

// Enter in the search: the chosen match's room, built on the way as --goto
// does; a folder's with the camera where --goto puts it, a file's looking
// at its block.
void goToNextMatch(AppObjects& objects) {
    SearchRow row;
    if (!objects.search->nextGoal(row)) return;
    bool went = false;
    if (row.isFolder) {
        went = placeCameraInFolder(objects, row.path);
    } else {
        const size_t slash = row.path.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : row.path.substr(0, slash + 1);
        went = placeCameraAtFile(objects, folder, row.path.substr(folder.size()));
        // A file gone from its folder since it was counted: its folder then.
        if (!went && placeCameraInFolder(objects, folder)) {
            objects.searchProblem = "the file is no longer there";
            objects.reach.stopFlight();
            return;
        }
    }
    objects.searchProblem = went ? "" : "cannot go there";
    if (went) objects.reach.stopFlight();
}

// The prompt line's words: how far the search is, which match is chosen of
// how many (more may come while the scan runs), and a problem.
std::string searchStatusText(const AppObjects& objects) {
    const FolderSearch& search = *objects.search;
    if (search.query().empty()) return std::string();
    std::string status;
    if (!search.ready()) {
        status = "searching";
    } else if (search.count() == 0) {
        status = "no match";
    } else {
        status = std::to_string(search.chosen() + 1) + " of " + std::to_string(search.count());
    }
    if (search.ready() && objects.index && !objects.index->finished()) {
        status += " so far";
        // A scan that stands still says so, or "so far" would seem to last for ever.
        const ScanProgress progress = objects.scan ? objects.scan->progress() : ScanProgress();
        if (scanWaiting(progress)) status += ", scan waiting (" + foldersReadWords(progress) + ")";
    }
    if (search.failed()) status += ", not enough memory for every match";
    if (!objects.searchProblem.empty()) status += ", " + objects.searchProblem;
    return status;
}

// With the room trace on (KELVANE_TRACE_ROOM, a test hook), the info line's
// words on standard output ("info: stdio.h  C/C++ header  12 KB") whenever
// they change while the crosshair shows.
void traceInfoLine(AppObjects& objects) {
    static const bool trace = [] {
        const char* value = std::getenv("KELVANE_TRACE_ROOM");
        return value && *value;
    }();
    if (!trace) return;
    const std::string line = objects.reach.crosshairOn() ? crosshairInfo(objects) : std::string();
    if (line == objects.tracedInfoLine) return;
    objects.tracedInfoLine = line;
    if (line.empty()) return;
    std::printf("info: %s\n", line.c_str());
    std::fflush(stdout);
}

// The frame's typed keys: the search prompt's editing and commands, and the
// quit keys, which close the window the way its close box does. An Enter
// that comes before the list is ready goes once it is.
void takeTypedKeys(AppObjects& objects) {
    objects.prompt.setMarked(objects.scene->searchMarkRoom() != nullptr);
    // With the prompt closed the action keys come first (the trash
    // question takes every key while it shows).
    // The frame that answers still counts as asking, so the answer's key
    // (N names, Y) does not toggle anything on its release.
    if (objects.actions) {
        const bool askedBefore = objects.actions->asking();
        if (!objects.prompt.isOpen())
            objects.input.frameTypedCount =
                objects.actions->take(objects.input.frameTyped, objects.input.frameTypedCount, objects, timeGetTime());
        objects.flags.trashQuestion = askedBefore || objects.actions->asking();
    }
    const SearchPrompt::Commands commands =
        objects.prompt.take(objects.input.frameTyped, objects.input.frameTypedCount);
    objects.input.frameTypedCount = 0;  // taken once, whoever draws the next frame
    objects.flags.searchPrompt = objects.prompt.isOpen();
    if (commands.clearMark) objects.scene->clearSearchMark();
    if (commands.queryChanged) {
        objects.search->setQuery(objects.prompt.query());
        objects.searchProblem.clear();
        objects.searchGoes = objects.searchSteps = 0;
    }
    objects.search->update();
    // Up and Down, like Enter, wait for the list when they come before it.
    objects.searchSteps += commands.choiceStep;
    if (commands.choiceStep) objects.searchProblem.clear();
    objects.searchGoes += commands.nextMatches;
    if (!objects.prompt.isOpen()) objects.searchGoes = objects.searchSteps = 0;
    if (objects.searchSteps != 0 && objects.search->ready()) {
        objects.search->choose(objects.searchSteps);
        objects.searchSteps = 0;
    }
    if (objects.searchGoes > 0 && objects.search->ready()) {
        for (; objects.searchGoes > 0; --objects.searchGoes) goToNextMatch(objects);
    }
    objects.searchStatus = searchStatusText(objects);
    if (commands.quit) {
        objects.quitPosted = true;
        if (objects.window) objects.window->postClose();
    }
}

// Worker threads of the background scan: two read folders in parallel while
// the frame thread draws; at their lowered priority they give way to it.
const int kBackgroundScanThreads = 2;
// The summary has the machine to itself: both cores read folders.
const int kSummaryThreads = 2;
// How often a progress figure in the title may change, ms.
const uint32_t kProgressTitleEveryMs = 250;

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
    now.flags = objects.flags;
    now.crosshair = objects.reach.crosshairOn();
    now.roomSpeed = objects.reach.roomSpeedOn();
    now.helpSeen = objects.title.helpSeen;
    const GlWindow& window = *objects.window;
    if (window.width() > 0 && window.height() > 0) {
        now.windowWidth = window.width();
        now.windowHeight = window.height();
    }
    // Full screen is for this run: the size kept is the window's own.
    if (window.fullScreen() && window.windowedWidth() > 0 && window.windowedHeight() > 0) {
        now.windowWidth = window.windowedWidth();
        now.windowHeight = window.windowedHeight();
    }
    return now;
}

void showTitle(GlWindow* window, WindowTitle& shown, const std::string& title) {
    if (title == shown.shown) return;
    if (window) window->setTitle(title.c_str());
    shown.shown = title;
}

// The folder under the camera, as the overlay names it.
std::string currentFolder(const AppObjects& objects) {
    const Room* room = objects.rooms->roomAt(Vector3(objects.camera->eyePosition()));
    return room ? room->path() : "";
}

// After a frame: the current folder, and the scan's progress while it has
// been running for long enough (its figures at most a few times a second).
void updateTitle(AppObjects& objects, uint32_t now) {
    WindowTitle& title = objects.title;
    std::string progress = objects.savedTitle;
    if (objects.scan) {
        const ScanProgress scan = objects.scan->progress();
        if (progressWorthShowing(scan)) {
            if (!title.progressKnown || now - title.progressAt >= kProgressTitleEveryMs) {
                title.progress = progressText(scan);
                title.progressAt = now;
                title.progressKnown = true;
            }
            progress = title.progress;
        }
    }
    if (objects.flags.showHelp) title.helpSeen = true;
    showTitle(objects.window, title, titleText(currentFolder(objects), progress, !title.helpSeen));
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

// A long frame's reading goes into the title ten times a second: often
// enough to watch it move, while the polls for a quit come more often.
const uint32_t kFrameProgressEveryMs = 100;

// Runs between room builds inside a frame and every so many entries of a
// folder being listed: the window's close and the quit keys, and once a
// frame has taken longer than the announcement delay, the folders it has
// read so far in the title.
void pollDuringFrame(AppObjects& objects) {
    pollQuitEvents();
    // While the trash question shows, Esc answers it: no queued key quits.
    const bool asking = objects.actions && objects.actions->asking();
    if (!quitFlagSet() && !asking && quitKeyQueued(objects.prompt)) requestQuit();
    WindowTitle& title = objects.title;
    if (!title.framesRunning) return;
    const uint32_t now = timeGetTime();
    const uint32_t spent = now - title.frameStart;
    if (spent < kAnnounceAfterMs || now - title.frameProgressAt < kFrameProgressEveryMs) return;
    title.frameProgressAt = now;
    const DirectoryReader& reader = *objects.reader;
    ScanProgress frame;
    frame.started = true;
    frame.folders = reader.foldersListed() - title.foldersAtFrameStart;
    frame.entries = reader.entriesListed() - title.entriesAtFrameStart;
    frame.elapsedMs = spent;
    frame.lastProgressMs = spent;  // this thread's own read, never waiting for a turn
    showTitle(objects.window, title, titleText("", progressText(frame), !title.helpSeen));
}

void markFrameStart(AppObjects& objects) {
    objects.title.frameStart = timeGetTime();
    objects.title.foldersAtFrameStart = objects.reader->foldersListed();
    objects.title.entriesAtFrameStart = objects.reader->entriesListed();
}

}  // namespace

void followLayout(AppObjects& objects) {
    takeTotals(objects);
    useSizeMeasure(objects, objects.flags.diskUsage ? SizeMeasure::DiskUsage : SizeMeasure::Apparent);
    const RoomLayout wanted = objects.flags.sizeLayout ? RoomLayout::Size : RoomLayout::Grid;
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

bool placeCameraAtFile(AppObjects& objects, const std::string& relative, const std::string& name) {
    Room* room = objects.rooms->buildRoomAtPath(*objects.root, relative, *objects.reader);
    if (!room) return false;
    size_t file = room->files().size();
    for (size_t i = 0; i < room->files().size() && file == room->files().size(); ++i)
        if (room->files()[i].name == name) file = i;
    if (file == room->files().size()) return false;
    double shift[3];
    if (objects.rooms->followRoom(*room, false, shift)) objects.reach.frameMoved(shift);
    // The near plane lies at a twentieth of the width of the room that
    // holds the eye, this one.
    const BlockView view = BlockView::of(*room, file, room->extent(0) * kNearPlane / kDrawnRoomWidth);
    const Vector3 angles = anglesFacing(view.direction);
    std::unique_ptr<Camera> camera(new (std::nothrow) Camera(&view.eye, &angles));
    if (!camera) return false;
    objects.camera = std::move(camera);
    objects.scene->setSearchMark(room, file);
    objects.prompt.setMarked(true);
    objects.reach.showCrosshair();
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
// bindings go through the context's GL state cache, which forgets first
// what it knew of an earlier context.
void setFixedGlState(GlState& gl) {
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
    options.sizeMeasure = flags.diskUsage ? SizeMeasure::DiskUsage : SizeMeasure::Apparent;
    return options;
}

namespace {

// The save key: F2 (free on every keyboard, and next to F1's help).
const unsigned char kSaveKey = 0x3C;
// How long the overlay says where the scan went.
const uint32_t kSaveMessageMs = 6000;

// F2 writes the current scan (the background scan's once it is finished,
// or the saved scan shown) into the working folder, and the overlay says
// where; the title's stdout twin is printed for scripts and tests.
void takeSaveKey(AppObjects& objects) {
    const int taps = keyTaps(objects.input, kSaveKey, objects.saveLatched);
    if (taps == 0 || objects.flags.searchPrompt) return;
    const TreeIndex* index = objects.savedScan ? objects.savedScan : objects.index;
    const int64_t now = int64_t(std::time(nullptr));
    char cwd[4096];
    std::string folder = ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : std::string("./");
    objects.saveMessage = saveScanInFolder(index, savedRootName(objects.root->path()),
                                           objects.savedScan ? objects.savedTimestamp : now, folder, now);
    objects.saveMessageUntil = timeGetTime() + kSaveMessageMs;
    std::printf("save: %s\n", objects.saveMessage.c_str());
    std::fflush(stdout);
}

}  // namespace

bool renderFrame(AppObjects& objects, uint32_t& lastTick) {
    // A window resized since the last frame: view and projection follow.
    // At the first size nothing is set again, so the picture stays the same.
    const int width = objects.window ? objects.window->width() : 0;
    const int height = objects.window ? objects.window->height() : 0;
    if (width > 0 && height > 0 && (width != objects.viewWidth || height != objects.viewHeight)) {
        objects.scene->setWindowView(fitViewToWindow(width, height));
        objects.viewWidth = width;
        objects.viewHeight = height;
    }
    // The stencil buffer is left alone: the room drawing keeps it.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // After a rest the clock starts anew: the pause is no time the camera
    // or a flight moves through, nor a frame whose rate the overlay shows.
    if (objects.resumed) lastTick = timeGetTime();
    const uint32_t frameMs = advanceFrameClock(lastTick, timeGetTime());
    const float frameSeconds = float(frameMs) / 1000.0f;
    if (!objects.resumed) objects.rate.frameDrawn(frameMs, lastTick);
    objects.resumed = false;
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
    objects.reach.beforeControls(*objects.camera, *objects.rooms, objects.input, objects.controls);
    objects.controls.apply(frameSeconds, *objects.camera, objects.flags, objects.input);
    objects.reach.afterControls(frameSeconds, objects);
    takeSaveKey(objects);
    objects.input.frameKeyEventCount = 0;  // each tap counts once, whoever draws the next frame
    followLayout(objects);
    followEyeWithFrame(objects);
    objects.scene->setDisplayOptions(displayOptionsOf(objects.flags));
    // Names in the scene keep off the overlay's own lines and legends.
    objects.scene->setLabelKeepOut(objects.flags.showNames ? overlayTextAreas(objects) : std::vector<ScreenRect>());
    objects.scene->drawFrame(*objects.camera, *objects.reader);
    objects.reach.traceRoom(*objects.camera, *objects.rooms);
    traceInfoLine(objects);
    // A frame a quit cut short is never shown: no overlay for it either.
    if (quitFlagSet()) return true;
    // The info line names what the crosshair points at, while it shows.
    objects.flags.showInfoLine = objects.reach.crosshairOn();
    if (!objects.saveMessage.empty() && int32_t(timeGetTime() - objects.saveMessageUntil) > 0)
        objects.saveMessage.clear();
    if (overlayWanted(objects.flags) || objects.reach.wantsOverlay() || !objects.saveMessage.empty() ||
        (objects.actions && !objects.actions->line(timeGetTime()).empty()))
        drawOverlay(objects, objects.rate.shownMs());
    return true;
}

namespace {

// An idle viewer rests in the event wait at most this long before it looks
// again at what may have changed without an event (the scan's figures);
// short enough that a signal's quit is taken at once to a person.
const int kRestCheckMs = 250;
// Frames that change nothing the loop can see, one after the other, before
// the viewer rests. The drawing carries some state of its own from frame
// to frame (the driver's buffers after a resize, what was seen last
// frame), so the picture may still settle for a frame or two after the
// last visible change.
const int kCalmFramesBeforeRest = 4;

// What a frame's picture depends on beyond the window's events: when none
// of it changed over a frame and no event came, the next frame would draw
// the same picture, so the loop rests instead.
struct FrameState {
    float camera[16] = {};
    size_t builds = 0;
    size_t rooms = 0;
    size_t relayouts = 0;
    uint64_t scanFolders = 0;
    bool scanFinished = false;
    bool totalsTaken = false;
    std::string title;
    DisplayFlags flags;
    int width = 0, height = 0;

    static FrameState of(const AppObjects& objects) {
        FrameState state;
        const float* pose = objects.camera->data();
        for (int i = 0; i < 16; ++i) state.camera[i] = pose[i];
        state.builds = objects.rooms->builds();
        state.rooms = objects.rooms->roomCount();
        state.relayouts = objects.rooms->relayoutsPending();
        if (objects.scan) {
            const ScanProgress progress = objects.scan->progress();
            state.scanFolders = progress.folders;
            state.scanFinished = progress.finished;
        }
        state.totalsTaken = objects.totalsTaken;
        state.title = objects.title.shown;
        state.flags = objects.flags;
        state.width = objects.viewWidth;
        state.height = objects.viewHeight;
        return state;
    }

    bool operator==(const FrameState& o) const {
        for (int i = 0; i < 16; ++i)
            if (camera[i] != o.camera[i]) return false;
        const DisplayFlags& f = flags;
        const DisplayFlags& g = o.flags;
        const bool sameFlags = f.mouseLook == g.mouseLook && f.showFps == g.showFps &&
                               f.showCameraInfo == g.showCameraInfo && f.portalStencil == g.portalStencil &&
                               f.showHelp == g.showHelp && f.showNames == g.showNames && f.sizeMode == g.sizeMode &&
                               f.sizeLayout == g.sizeLayout && f.searchPrompt == g.searchPrompt &&
                               f.fullScreen == g.fullScreen && f.showInfoLine == g.showInfoLine;
        return sameFlags && builds == o.builds && rooms == o.rooms && relayouts == o.relayouts &&
               scanFolders == o.scanFolders && scanFinished == o.scanFinished && totalsTaken == o.totalsTaken &&
               title == o.title && width == o.width && height == o.height;
    }
};

// A key or a mouse button held down moves or acts every frame.
bool inputHeld(const InputState& input) {
    if (input.mouseButtons != 0) return true;
    for (unsigned char key : input.keyState)
        if (key & 0x80) return true;
    return false;
}

// The background scan is still reading: its figures may change without any
// event, in the title and the overlay.
bool scanRunning(const AppObjects& objects) { return objects.scan && !objects.scan->progress().finished; }

// Whether what the view shows waits on the scan's totals: a search typed,
// the size mode's frames, the size layout's colours, the info line.
bool waitingOnTotals(const AppObjects& objects) {
    if (!scanRunning(objects)) return false;
    const bool searching = objects.prompt.isOpen() && !objects.prompt.query().empty();
    return searching || objects.flags.sizeMode || objects.flags.sizeLayout || objects.reach.crosshairOn();
}

// Waits for an event or the scan's next figures, whichever comes first,
// then pumps what came. False when a quit came.
bool rest(AppObjects& objects) {
    const bool scanning = scanRunning(objects);
    const uint64_t scanFolders = scanning ? objects.scan->progress().folders : 0;
    const std::string actionLine = objects.actions ? objects.actions->line(timeGetTime()) : std::string();
    for (;;) {
        if (waitForEvents(kRestCheckMs)) break;
        if (quitFlagSet()) break;
        // The scan's end hands its totals to the rooms in the next frame.
        if (scanning && (!scanRunning(objects) || objects.scan->progress().folders != scanFolders)) break;
        // A change on disk in a built room, or a refresh's read to take in.
        if (objects.refresh.wantsFrame()) break;
        // An action's line in the overlay comes to its end.
        if (objects.actions && objects.actions->line(timeGetTime()) != actionLine) break;
    }
    objects.resumed = true;
    // The frame after the rest sees the events that ended it.
    return pumpInput(objects.input) == 0;
}

// The frame loop over created objects until a quit, a failure or the
// screenshot; the exit code.
int runFrameLoop(AppObjects& objects, const RunOptions& options);
}  // namespace

int runApplicationWith(const RunOptions& options, GlWindow& window) {
    const bool screenshot = !options.screenshotPath.empty();
    if (screenshot) window.setHeadless(true);
    // Ours before the window layer starts, so that it leaves them to us
    // (runKelvane installed them already; a test may come here directly).
    // A quit that came before (a signal while the options were read or a
    // saved scan loaded) is kept: it ends the run before any window shows,
    // as it would have ended the first frame.
    installQuitSignalHandlers();
    if (quitFlagSet()) {
        if (screenshot) std::fputs(kStoppedBeforeScreenshot, stderr);
        return screenshot ? 1 : 0;
    }

    DisplayFlags flags;
    flags.mouseLook = false;
    flags.showCameraInfo = true;
    flags.showFps = true;
    flags.portalStencil = true;
    flags.showHelp = false;
    flags.showNames = false;
    flags.sizeMode = false;
    flags.sizeLayout = false;
    flags.searchPrompt = false;
    flags.fullScreen = options.fullScreen;

    // The settings file over those, then the options over the file. A
    // screenshot draws what its options say, whatever a person has set.
    std::string settingsAt = screenshot || options.noSettings
                                 ? std::string()
                                 : settingsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    SettingsFile settings;
    RememberedSettings fromFile;
    fromFile.flags = flags;
    if (!loadSettings(settingsAt, settings, fromFile)) settingsAt.clear();
    flags = fromFile.flags;
    if (options.sizeLayout) flags.sizeLayout = true;
    flags.diskUsage = options.diskUsage;

    // --size over the remembered size.
    const int width = options.width > 0 ? options.width : fromFile.windowWidth;
    const int height = options.height > 0 ? options.height : fromFile.windowHeight;
    if (window.create("Kelvane", GLW_DOUBLEBUFFER | GLW_DEPTH | GLW_STENCIL, 0, 0, width, height) != 0) return 1;

    // The objects are made right after the window's context, so their GL
    // state cache (objects.gl) starts knowing nothing of it. The keys and
    // the mouse come from this window only.
    AppObjects objects;
    objects.window = &window;
    objects.rootPath = rootFolder(options.rootFolder);
    objects.flags = flags;
    objects.title.helpSeen = fromFile.helpSeen;
    if (setupLL(objects.input, window) != 0) {
        window.destroy();
        std::fprintf(stderr, "Error: setupLL failed!!\n");
        return 1;
    }
    // A close of the window or a quit key is seen inside long work too
    // (listing the root, building rooms), and a long frame says what it is
    // reading.
    objects.quitPoller.setPoll([&objects] { pollDuringFrame(objects); });
    objects.oneFileSystem = options.oneFileSystem;
    objects.savedScan = options.savedScan;
    objects.worldIsDisk = options.savedScan == nullptr;  // actions and refreshes refuse on a saved scan
    if (options.savedScan) objects.savedTitle = savedScanText(options.savedTimestamp);
    objects.savedTimestamp = options.savedTimestamp;
    if (!createAppObjects(objects)) return 1;
    objects.title.framesRunning = true;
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
    // and the window after them (its owner's).
    objects.quitPoller.setPoll(nullptr);
    objects.title.framesRunning = false;
    destroyAppObjects(objects);
    return result;
}

namespace {

int runFrameLoop(AppObjects& objects, const RunOptions& options) {
    const bool screenshot = !options.screenshotPath.empty();
    const char* const kStopped = kStoppedBeforeScreenshot;
    objects.scene->setDrawAll(options.drawAll);
    // A still view replays its last frame's commands (Scene::setReplayStill).
    objects.scene->setReplayStill(true);
    objects.reach.setKeepInside(options.keepInside);
    std::string gotoProblem;
    if (!options.gotoFolder.empty() && !startAtFolder(objects, options.gotoFolder, gotoProblem)) {
        // A quit on the way there is a quit, not a wrong folder.
        if (quitFlagSet()) {
            if (screenshot) std::fputs(kStopped, stderr);
            return screenshot ? 1 : 0;
        }
        std::fprintf(stderr, "kelvane: --goto: %s\n", gotoProblem.c_str());
        return 2;
    }

    uint32_t lastTick = timeGetTime();
    setFixedGlState(objects.gl);

    // A screenshot run that ends before its last frame has written nothing,
    // and says so.
    int result = screenshot ? 1 : 0;
    int framesLeft = options.frames;
    bool scanTried = false;  // the background scan has been started (or could not be)
    // Debug builds (and runs with KELVANE_GL_CHECKS set) check the GL state
    // each frame leaves behind; a fault ends the run with exit code 1.
    const bool checkFrames = GlState::checksEnabled();
    FrameState before;
    const char* trace = std::getenv("KELVANE_TRACE_ROOM");
    const bool traceRest = trace && *trace;
    bool restTraced = false;
    int calmFrames = 0;  // frames in a row that changed nothing the loop can see
    ScanPacer pacer([&objects](ScanPace pace) {
        if (objects.scan) objects.scan->setPace(pace);
        return objects.scan != nullptr;
    });
    for (;;) {
        // F11 and --fullscreen: the window follows the toggle, and the
        // toggle what the window system allowed.
        if (!screenshot && objects.flags.fullScreen != objects.window->fullScreen()) {
            objects.window->setFullScreen(objects.flags.fullScreen);
            objects.flags.fullScreen = objects.window->fullScreen();
        }
        markFrameStart(objects);
        if (!renderFrame(objects, lastTick)) break;
        // A quit during the frame left it unfinished: it is neither saved
        // nor shown.
        if (quitFlagSet()) {
            if (screenshot) std::fputs(kStopped, stderr);
            break;
        }
        if (checkFrames) {
            const std::string fault = objects.gl.checkEndOfFrame();
            if (!fault.empty()) {
                std::fprintf(stderr, "kelvane: GL state check failed after a frame: %s\n", fault.c_str());
                result = 1;
                break;
            }
        }
        // In the size layout the picture shows the real sizes: its last
        // frame waits for the scan's totals and for the rooms laid out
        // again from them.
        const bool waitForTotals = screenshot && framesLeft <= 1 && objects.flags.sizeLayout &&
                                   (!scanTried || ((objects.scan || objects.savedScan) &&
                                                   (!objects.totalsTaken || objects.rooms->relayoutsPending() > 0)));
        if (waitForTotals) {
            // Nothing else to do: the scan takes a fair share meanwhile.
            if (objects.scan) objects.scan->setPace(ScanPace::Fair);
            std::this_thread::sleep_for(std::chrono::milliseconds(kTotalsWaitMs));
        }
        if (screenshot && !waitForTotals && --framesLeft <= 0) {
            std::string problem;
            if (saveScreenshot(objects.gl, options.screenshotPath, problem))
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
        objects.window->swapBuffers();
        updateTitle(objects, timeGetTime());
        // The whole tree is read in the background from the second frame
        // on, so the first frame never waits for it.
        if (!objects.scan) startBackgroundScan(objects, kBackgroundScanThreads);
        scanTried = true;
        const unsigned long eventsBefore = objects.window->eventsPumped();
        if (pumpInput(objects.input) != 0) {
            if (screenshot) std::fputs(kStopped, stderr);
            break;
        }
        // A screenshot draws its frames back to back. The viewer rests
        // when this frame changed nothing and nothing asks for the next:
        // no event, no key held, no flight, no room built, no new figure
        // from the scan, no new title.
        if (screenshot) continue;
        const FrameState after = FrameState::of(objects);
        const bool personActive =
            objects.window->eventsPumped() != eventsBefore || inputHeld(objects.input) || objects.reach.flying();
        pacer.afterFrame(personActive, waitingOnTotals(objects));
        const bool calm = !personActive && after == before && after.relayouts == 0 && !objects.refresh.wantsFrame();
        calmFrames = calm ? calmFrames + 1 : 0;
        const bool idle = calmFrames >= kCalmFramesBeforeRest;
        before = after;
        if (!idle) {
            restTraced = false;
            continue;
        }
        // With the room trace on, the first rest after a change says so
        // on standard output (the end-to-end tests wait on it).
        if (traceRest && !restTraced) {
            std::puts("rest");
            std::fflush(stdout);
        }
        restTraced = true;
        if (!rest(objects)) break;
    }
    return result;
}

}  // namespace

int runKelvane(int argc, char** argv, GlWindow& window) {
    // A reader that goes away (`kelvane --summary | head`) makes a write
    // fail with EPIPE, which the output's check reports, instead of ending
    // the process by a signal in the middle of a line.
    ::signal(SIGPIPE, SIG_IGN);
    // The quit signals are ours from here on, before the options are read:
    // whenever one comes, the run ends the way its mode says (the viewer
    // with 0, a screenshot with 1, --summary and -o with 128 + N, nothing
    // written), never half-way by the signal itself. A quit left from an
    // earlier run in this process (a test's) is forgotten first.
    clearQuitRequest();
    installQuitSignalHandlers();
    RunOptions options;
    const char* folder = nullptr;
    bool framesGiven = false;
    bool summary = false;
    bool optionsEnded = false;  // after "--" every argument is a folder
    SummaryOptions summaryOptions;
    const char* summaryOnly = nullptr;  // the first option given that only --summary takes
    bool includeKernfs = false;
    const char* savedIn = nullptr;   // -f
    const char* savedOut = nullptr;  // -o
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
            return printInfo(kUsage);
        }
        if (std::strcmp(arg, "--version") == 0) return printInfo(std::string("kelvane ") + KELVANE_VERSION + "\n");
        if (std::strcmp(arg, "--screenshot") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == 0) return usageError("--screenshot needs a file name", nullptr);
            options.screenshotPath = argv[++i];
        } else if (std::strcmp(arg, "-f") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == 0) return usageError("-f needs a saved scan file", nullptr);
            savedIn = argv[++i];
        } else if (std::strcmp(arg, "-o") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == 0) return usageError("-o needs a file to write", nullptr);
            savedOut = argv[++i];
        } else if (std::strcmp(arg, "--summary") == 0) {
            summary = true;
        } else if (std::strcmp(arg, "-x") == 0 || std::strcmp(arg, "--one-file-system") == 0) {
            options.oneFileSystem = true;
            summaryOptions.rules.oneFileSystem = true;
        } else if (std::strcmp(arg, "--top") == 0 || std::strcmp(arg, "--depth") == 0) {
            const bool top = arg[2] == 't';
            long value = 0;
            if (i + 1 >= argc || !parseWhole(argv[i + 1], top ? 0 : 1, value))
                return usageError(top ? "--top needs a whole number from 0" : "--depth needs a whole number from 1",
                                  i + 1 < argc ? argv[i + 1] : nullptr);
            (top ? summaryOptions.top : summaryOptions.depth) = size_t(value);
            summaryOnly = summaryOnly ? summaryOnly : arg;
            ++i;
        } else if (std::strcmp(arg, "--exclude") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == 0) return usageError("--exclude needs a pattern", nullptr);
            summaryOptions.rules.excludes.push_back(argv[++i]);
            summaryOnly = summaryOnly ? summaryOnly : arg;
        } else if (std::strcmp(arg, "--files") == 0) {
            summaryOptions.files = true;
            summaryOnly = summaryOnly ? summaryOnly : arg;
        } else if (std::strcmp(arg, "--include-kernfs") == 0) {
            includeKernfs = true;
            summaryOnly = summaryOnly ? summaryOnly : arg;
        } else if (std::strcmp(arg, "--json") == 0 || std::strcmp(arg, "-0") == 0) {
            const auto format = arg[1] == '0' ? SummaryOptions::Format::Nul : SummaryOptions::Format::Json;
            if (summaryOptions.format != SummaryOptions::Format::Table && summaryOptions.format != format)
                return usageError("--json and -0 cannot go together", nullptr);
            summaryOptions.format = format;
            summaryOnly = summaryOnly ? summaryOnly : arg;
        } else if (std::strcmp(arg, "--draw-all") == 0) {
            options.drawAll = true;
        } else if (std::strcmp(arg, "--keep-inside") == 0) {
            options.keepInside = true;
        } else if (std::strcmp(arg, "--size-layout") == 0) {
            options.sizeLayout = true;
        } else if (std::strcmp(arg, "--disk-usage") == 0 || std::strcmp(arg, "--apparent-size") == 0) {
            // The last of the two wins.
            options.diskUsage = std::strcmp(arg, "--disk-usage") == 0;
        } else if (std::strcmp(arg, "--no-settings") == 0) {
            options.noSettings = true;
        } else if (std::strcmp(arg, "--goto") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == 0) return usageError("--goto needs a folder", nullptr);
            options.gotoFolder = argv[++i];
        } else if (std::strcmp(arg, "--size") == 0) {
            if (i + 1 >= argc || !parseSize(argv[i + 1], options.width, options.height))
                return usageError("--size needs WIDTHxHEIGHT, each from 64 to 16384 pixels",
                                  i + 1 < argc ? argv[i + 1] : nullptr);
            ++i;
        } else if (std::strcmp(arg, "--fullscreen") == 0) {
            options.fullScreen = true;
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
    if (summaryOnly && !summary) return usageError("this option goes only with --summary", summaryOnly);
    if (summaryOptions.files && summaryOptions.depth > 0)
        return usageError("--depth chooses folders, so it does not go with --files", nullptr);
    summaryOptions.rules.skipKernelFileSystems = !includeKernfs;
    if (framesGiven && options.screenshotPath.empty())
        return usageError("--frames only goes with --screenshot", nullptr);
    if (options.fullScreen && !options.screenshotPath.empty())
        return usageError("--fullscreen does not go with --screenshot (use --size)", nullptr);
    if (summary && (!options.screenshotPath.empty() || options.drawAll || !options.gotoFolder.empty() ||
                    options.keepInside || options.sizeLayout))
        return usageError("--summary goes with no other option but a folder, --disk-usage or --apparent-size", nullptr);
    if (savedOut && (summary || !options.screenshotPath.empty() || options.drawAll || !options.gotoFolder.empty() ||
                     options.keepInside || options.sizeLayout))
        return usageError("-o goes with no other option but -f or a folder", nullptr);
    if (savedIn && folder) return usageError("-f shows a saved scan: no folder goes with it", folder);
    std::unique_ptr<TreeIndex> savedScan;
    if (savedIn) {
        // Read whole before any window: a damaged file ends here.
        SavedScanInfo info;
        std::string problem;
        savedScan = std::make_unique<TreeIndex>();
        if (!loadSavedScan(savedIn, *savedScan, info, problem)) {
            std::fprintf(stderr, "kelvane: %s: %s\n", savedIn, problem.c_str());
            return 2;
        }
        // A quit signal while the file was read ends --summary and -o as
        // one during a scan does: nothing printed or written, 128 + N.
        if ((summary || savedOut) && quitFlagSet()) {
            const int signal = quitSignal();
            std::fprintf(stderr, "kelvane: %s: stopped while it was read%s%s; nothing %s\n", savedIn,
                         signal ? ": " : "", signal ? strsignal(signal) : "", summary ? "printed" : "written");
            return signal ? 128 + signal : 1;
        }
        if (savedOut) {
            if (!saveScanFile(*savedScan, info.rootName, info.timestamp, savedOut, problem)) {
                std::fprintf(stderr, "kelvane: %s: %s\n", savedOut, problem.c_str());
                return 1;
            }
            return 0;
        }
        // The saved root's path names the rooms; nothing below it is read.
        options.rootFolder = info.rootName.empty() ? std::string("saved") : info.rootName;
        options.savedScan = savedScan.get();
        options.savedTimestamp = info.timestamp;
        summaryOptions.measure = options.diskUsage ? SizeMeasure::DiskUsage : SizeMeasure::Apparent;
        if (summary) return printIndexSummary(*savedScan, rootFolder(options.rootFolder), stdout, summaryOptions);
    }
    if (folder) {
        // A folder the user names must be one: an empty name, a missing
        // one or a file would otherwise show an empty world without a word.
        // (A root from "Path.cfg" keeps showing an empty room instead.)
        std::string problem;
        if (!checkRootFolderArgument(folder, problem)) return usageError(problem.c_str(), nullptr);
        options.rootFolder = folder;
    }
    if (summary) {
        // A whole folder: a root line from Path.cfg without its "/" still
        // names the folder, not a prefix of names in its parent.
        std::string root = rootFolder(options.rootFolder);
        if (root.empty() || root.back() != '/') root.push_back('/');
        // A root from Path.cfg that is missing or no folder would sum up
        // to nothing: that is an error, as for a folder on the command line.
        std::string problem;
        if (!folder && !checkRootFolderArgument(root.c_str(), problem)) {
            std::fprintf(stderr, "kelvane: the root from Path.cfg: %s\n", problem.c_str());
            return 2;
        }
        // A quit signal stops the scan in order (its workers joined).
        summaryOptions.measure = options.diskUsage ? SizeMeasure::DiskUsage : SizeMeasure::Apparent;
        return printSummary(root, kSummaryThreads, stdout, summaryOptions);
    }
    if (savedOut) {
        std::string root = rootFolder(options.rootFolder);
        if (root.empty() || root.back() != '/') root.push_back('/');
        return writeScanOf(root, savedOut, kSummaryThreads);
    }
    return runApplicationWith(options, window);
}
