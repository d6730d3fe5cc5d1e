// Application: the entry point's work. Opens the window, sets the display
// toggles, creates the long-lived objects, sets the fixed GL state and runs
// the frame loop; the command-line front adds help, version, a root folder
// and a screenshot mode in front of that.
#include "app/Application.h"

#include <GL/gl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <sys/stat.h>

#include "app/AppObjects.h"
#include "app/Overlay.h"
#include "app/RootPath.h"
#include "image/PngWriter.h"
#include "input/Controls.h"
#include "input/DisplayFlags.h"
#include "platform/GlWindow.h"
#include "platform/MessagePump.h"
#include "platform/QuitRequest.h"
#include "world/Room.h"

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
    "  --goto SUBFOLDER       start inside the room of SUBFOLDER, a folder below\n"
    "                         the root (relative to it, or a full path in it)\n"
    "  --help                 show this help and exit\n"
    "  --version              show the version and exit\n"
    "  --                     end of the options: what follows is the folder\n"
    "\n"
    "Keys: W A S D C Space move, arrows turn, M mouse look, I camera info,\n"
    "F frame rate, B floor openings. Close the window to quit.\n";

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
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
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
    Room* room = objects.scene->buildRoomAtPath(*objects.root, relative, *objects.reader);
    if (!room) return false;
    const float width = room->extent(0);
    // A twentieth of the width is where the near plane lies: just under the
    // top and still inside the room.
    const Vector3 eye(room->centre().x, room->centre().y, room->maxCorner().z - 0.1f * width);
    objects.camera.reset(new (std::nothrow) Camera(&eye, nullptr));
    return objects.camera != nullptr;
}

}  // namespace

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
// on by the overlay at the end of the first frame.
void setFixedGlState() {
    glClearColor(0, 0, 0, 0);
    glColor3f(1, 1, 1);
    glDepthFunc(GL_LEQUAL);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_DENSITY, 1.0f);
    glFogf(GL_FOG_START, 900.0f);  // 0.9 of the far distance
    glFogf(GL_FOG_END, 1000.0f);
    const GLfloat fogColour[4] = {0, 0, 0, 0};
    glFogfv(GL_FOG_COLOR, fogColour);
}

bool renderFrame(AppObjects& objects, uint32_t& lastTick) {
    // The stencil buffer is left alone: the room drawing keeps it.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const uint32_t frameMs = advanceFrameClock(lastTick, timeGetTime());
    const float frameSeconds = float(frameMs) / 1000.0f;
    if (!applyControls(frameSeconds, *objects.camera, *objects.scene)) return false;
    objects.scene->drawFrame(*objects.camera, *objects.reader);
    if (displayFlags.showFps || displayFlags.showCameraInfo) drawOverlay(objects, frameMs);
    return true;
}

int runApplicationWith(const RunOptions& options) {
    const bool screenshot = !options.screenshotPath.empty();
    if (screenshot) setHeadless(true);
    // Ours before the window layer starts, so that it leaves them to us; a
    // quit from an earlier run in this process is forgotten first.
    clearQuitRequest();
    installQuitSignalHandlers();
    if (createGlWindow("Kelvane", GLW_DOUBLEBUFFER | GLW_DEPTH | GLW_STENCIL, 0, 0, 640, 480) != 0)
        return 1;

    displayFlags.mouseLook = false;
    displayFlags.showCameraInfo = true;
    displayFlags.showFps = true;
    displayFlags.portalStencil = true;

    AppObjects objects;
    if (!createAppObjects(objects)) return 1;
    objects.scene->setDrawAll(options.drawAll);
    if (!options.gotoFolder.empty() && !startAtFolder(objects, options.gotoFolder)) {
        std::fprintf(stderr, "kelvane: --goto: %s is no folder below %s\n", options.gotoFolder.c_str(),
                     objects.root->path().c_str());
        destroyAppObjects(objects);
        return 2;
    }

    uint32_t lastTick = timeGetTime();
    setFixedGlState();
    // A close of the window is then seen between room builds too.
    setQuitPoller(pollQuitEvents);

    // A screenshot run that ends before its last frame has written nothing,
    // and says so.
    int result = screenshot ? 1 : 0;
    int framesLeft = options.frames;
    const char kStopped[] = "kelvane: stopped before the screenshot was taken\n";
    for (;;) {
        if (!renderFrame(objects, lastTick)) break;
        // A quit during the frame left it unfinished: it is neither saved
        // nor shown.
        if (quitFlagSet()) {
            if (screenshot) std::fputs(kStopped, stderr);
            break;
        }
        if (screenshot && --framesLeft <= 0) {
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
        // wait the resident size grew by most of a megabyte a frame.
        if (screenshot) glFinish();
        swapBuffers();
        if (pumpMessages() != 0) {
            if (screenshot) std::fputs(kStopped, stderr);
            break;
        }
    }
    setQuitPoller(nullptr);
    destroyAppObjects(objects);
    return result;
}

int runKelvane(int argc, char** argv) {
    RunOptions options;
    const char* folder = nullptr;
    bool framesGiven = false;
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
        } else if (std::strcmp(arg, "--draw-all") == 0) {
            options.drawAll = true;
        } else if (std::strcmp(arg, "--goto") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == 0) return usageError("--goto needs a folder", nullptr);
            options.gotoFolder = argv[++i];
        } else if (std::strcmp(arg, "--frames") == 0) {
            if (i + 1 >= argc || !parseFrames(argv[i + 1], options.frames))
                return usageError("--frames needs a whole number of frames from 1", i + 1 < argc ? argv[i + 1] : nullptr);
            ++i;
            framesGiven = true;
        } else {
            return usageError("unknown option", arg);
        }
    }
    if (framesGiven && options.screenshotPath.empty())
        return usageError("--frames only goes with --screenshot", nullptr);
    if (folder) {
        // A folder the user names must be one: an empty name, a missing
        // one or a file would otherwise show an empty world without a word.
        // (A root from "Path.cfg" keeps showing an empty room instead.)
        std::string problem;
        if (!checkRootFolderArgument(folder, problem)) return usageError(problem.c_str(), nullptr);
        setRootFolder(folder);
    }
    return runApplicationWith(options);
}
