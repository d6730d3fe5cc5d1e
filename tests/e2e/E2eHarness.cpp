// The end-to-end harness: child process control, the Xlib and XTest client,
// and the fixture.
#include "e2e/E2eHarness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/BuildPaths.h"
#include "support/ChildProcess.h"

namespace {

// Xlib's default handler ends the process on a protocol error (a window gone
// between two requests, say); the tests would rather see the failed call.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// A path that cannot be opened yields an empty string, the same as an empty file, so reading the
// output of a viewer that was not started is no error.
std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A window's title, WM_NAME or _NET_WM_NAME.
std::string windowTitle(Display* d, Window w) {
    std::string title;
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        title = name;
        XFree(name);
    }
    // WM_NAME wins; _NET_WM_NAME is asked for when the first is missing or empty.
    if (!title.empty()) return title;
    XTextProperty prop;
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    if (XGetTextProperty(d, w, &prop, netName) && prop.value) {
        title.assign(reinterpret_cast<const char*>(prop.value), prop.nitems);
        XFree(prop.value);
    }
    return title;
}

// The title itself, or the title followed by " - " and what the viewer adds
// to it (the folder under the camera, the reading's progress).
bool titleMatches(const std::string& actual, const std::string& title) {
    // The 3 is the length of " - ". For "Kelvane" the first 10 characters are compared with
    // "Kelvane - ", so "Kelvane - tree" matches and "Kelvane2" does not. An actual title shorter
    // than that compares as unequal.
    return actual == title || actual.compare(0, title.size() + 3, title + " - ") == 0;
}

// Depth first, and the first match ends the search. The parent itself is not tested. A child whose
// title matches but which is not viewable is still searched, like one with another title. 0 means
// nothing was found, or that the parent was gone when its children were asked for.
Window findWindow(Display* d, Window parent, const std::string& title) {
    Window root = 0, parentOut = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, parent, &root, &parentOut, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attrs;
        if (titleMatches(windowTitle(d, children[i]), title) && XGetWindowAttributes(d, children[i], &attrs) &&
            attrs.map_state == IsViewable)
            found = children[i];
        else
            found = findWindow(d, children[i], title);
    }
    if (children) XFree(children);
    return found;
}

// The number of zero bits below the mask's lowest set bit: 0xFF00 gives 8. A zero mask gives 0;
// without the test for it the loop would not end.
int maskShift(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

// The condition is tested before the clock, so it runs at least once even with a timeout of 0,
// which running() relies on. The deadline is checked between tries: a condition that itself blocks
// can return well after it.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs, int stepMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
}

// ---- Image ----

uint32_t Image::pixel(int x, int y) const {
    // Outside the image a pixel reads as 0, so the counting methods may be given rectangles that
    // reach past an edge.
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    // Rows follow each other without padding, three bytes a pixel: in an image 640 wide, pixel (2,
    // 1) starts at (640 + 2) * 3 = 1926.
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return (uint32_t(rgb[i]) << 16) | (uint32_t(rgb[i + 1]) << 8) | rgb[i + 2];
}

int Image::countWhite(int x0, int y0, int w, int h) const {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const uint32_t p = pixel(x, y);
            // Strictly above 200: a channel of exactly 200 rules the pixel out, 201 does not.
            n += ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200;
        }
    return n;
}

int Image::countDifferent(const Image& other) const {
    // Images of different sizes cannot be matched pixel by pixel, and indexing one with the
    // other's offsets could run past its end, so all pixels of this image count as different.
    if (width != other.width || height != other.height) return width * height;
    int n = 0;
    for (size_t i = 0; i < rgb.size(); i += 3)
        n += rgb[i] != other.rgb[i] || rgb[i + 1] != other.rgb[i + 1] || rgb[i + 2] != other.rgb[i + 2];
    return n;
}

int Image::countDifferentOutsideRateLine(const Image& other) const {
    if (width != other.width || height != other.height) return width * height;
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) n += !inRateLine(x, y, height) && pixel(x, y) != other.pixel(x, y);
    return n;
}

// ---- KelvaneProcess ----

KelvaneProcess::~KelvaneProcess() {
    // running() also collects a child that has already ended. One still alive is killed and then
    // waited for, so no zombie stays behind, and the output files are removed last.
    if (running()) {
        kill(pid_, SIGKILL);
        waitExit(5000);
    }
    if (!outPath_.empty()) std::remove(outPath_.c_str());
    if (!errPath_.empty()) std::remove(errPath_.c_str());
}

bool KelvaneProcess::start(const LaunchOptions& options, const std::string& binary) {
    char outTemplate[] = "/tmp/kelvane-e2e-out-XXXXXX";
    char errTemplate[] = "/tmp/kelvane-e2e-err-XXXXXX";
    // mkstemp creates the file and writes the final name over the X's, so the templates must be
    // writable arrays and are copied to the members afterwards.
    const int outFd = mkstemp(outTemplate);
    const int errFd = mkstemp(errTemplate);
    if (outFd < 0 || errFd < 0) return false;
    outPath_ = outTemplate;
    errPath_ = errTemplate;

    ChildLaunch launch;
    launch.argv = {binary};
    launch.argv.insert(launch.argv.end(), options.args.begin(), options.args.end());
    launch.program = binary;
    launch.workDir = options.workingFolder;
    launch.stdoutFd = outFd;
    launch.stderrFd = errFd;
    // The viewer finds its display the way it would in a user's session.
    launch.unsetEnv = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"};
    if (options.display.empty())
        launch.unsetEnv.push_back("DISPLAY");
    else
        launch.setEnv.emplace_back("DISPLAY", options.display);
    launch.setEnv.insert(launch.setEnv.end(), options.environment.begin(), options.environment.end());
    const pid_t pid = launchChild(launch);
    if (pid < 0) return false;
    // The parent has no use for its copies of the descriptors: the child writes through its own,
    // and standardOutput() and standardError() open the files again by path.
    close(outFd);
    close(errFd);
    pid_ = pid;
    exitCode_ = -1;
    return true;
}

int KelvaneProcess::waitExit(int timeoutMs) {
    // A child can be collected once. After that pid_ is -1 and the remembered code is returned, so
    // waitExit() still answers after running() has noticed the end.
    if (pid_ <= 0) return exitCode_;
    waitUntil(
        [&] {
            int status = 0;
            const pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r != pid_) return false;
            // An ordinary exit gives its own code; a death by signal gives 128 plus the signal, so
            // SIGKILL (9) reads as 137. Neither can be -1, which leaves that value free to mean
            // "not ended yet".
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            // Once collected, the number may be given to another process, so it is forgotten here
            // and sendSignal() then does nothing.
            pid_ = -1;
            return true;
        },
        timeoutMs, 10);
    return pid_ > 0 ? -1 : exitCode_;
}

bool KelvaneProcess::running() { return pid_ > 0 && waitExit(0) == -1; }

void KelvaneProcess::sendSignal(int signal) {
    // The test matters: kill() with -1 would signal every process the user is allowed to signal.
    if (pid_ > 0) kill(pid_, signal);
}

std::string KelvaneProcess::standardOutput() const { return readWholeFile(outPath_); }
std::string KelvaneProcess::standardError() const { return readWholeFile(errPath_); }

// ---- XSession ----

XSession::~XSession() {
    if (display_) XCloseDisplay(display_);
}

bool XSession::open(const std::string& display, int timeoutMs) {
    XSetErrorHandler(ignoreXError);
    // The server may not accept connections yet, so connecting is tried again every 50 ms until it
    // works or the time is up.
    waitUntil([&] { return (display_ = XOpenDisplay(display.c_str())) != nullptr; }, timeoutMs, 50);
    // A key held while frames come is one press, however long the frames
    // take: repeats would type more letters into the search prompt.
    if (display_) XAutoRepeatOff(display_);
    return display_ != nullptr;
}

std::string XSession::title(Window window) { return windowTitle(display_, window); }

Window XSession::waitForWindow(const std::string& title, int timeoutMs) {
    Window found = 0;
    waitUntil([&] { return (found = findWindow(display_, DefaultRootWindow(display_), title)) != 0; }, timeoutMs, 50);
    return found;
}

bool XSession::geometry(Window window, int& x, int& y, int& width, int& height) {
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(display_, window, &attrs)) return false;
    Window child = 0;
    // The attributes give a position relative to the parent window, which need not be the root.
    // Translating the window's own (0, 0) to the root gives screen coordinates, as moveMouse()
    // takes them.
    if (!XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child)) return false;
    width = attrs.width;
    height = attrs.height;
    return true;
}

void XSession::focus(Window window) {
    int x = 0, y = 0, w = 0, h = 0;
    focused_ = 0;  // the pointer's move needs no frame
    // The pointer goes to the middle: a window of 800 by 600 at (100, 50) gets it at (500, 350).
    if (geometry(window, x, y, w, h)) moveMouse(x + w / 2, y + h / 2);
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
    focused_ = window;
}

bool XSession::waitFrames(Window window, int count, bool ask) {
    // The event base is asked for once and kept, since it stays the same for the life of the
    // connection.
    if (damageEventBase_ < 0) {
        int errorBase = 0;
        if (!XDamageQueryExtension(display_, &damageEventBase_, &errorBase)) {
            ADD_FAILURE() << "the X server has no DAMAGE extension: frames cannot be seen";
            return false;
        }
    }
    // A DAMAGE object of its own for each wait: a window of the next viewer
    // run may have the XID of the last one's, whose object went with it.
    const Damage damage = XDamageCreate(display_, window, XDamageReportNonEmpty);
    // Starts true so that the loop is entered, and a count of 0 succeeds without waiting. The
    // first frame that does not come sets it false and ends the loop.
    bool drawn = true;
    for (int shown = 0; shown < count && drawn; ++shown) {
        // What was reported before is dropped with the queue; then, emptied,
        // the damage reports the next drawing into the window (once: a
        // report dropped after the emptying would leave nothing to wait on).
        XSync(display_, True);
        XDamageSubtract(display_, damage, None, None);
        if (ask) {
            // Sent, not made by clearing: nothing is painted, so the only
            // damage to come is the viewer's own frame.
            XEvent expose = {};
            expose.xexpose.type = Expose;
            expose.xexpose.window = window;
            expose.xexpose.width = 1;
            expose.xexpose.height = 1;
            XSendEvent(display_, window, False, ExposureMask, &expose);
        }
        XFlush(display_);
        drawn = false;
        bool gone = false;
        waitUntil(
            [&] {
                // Reading only while something is pending keeps XNextEvent from blocking, which
                // would defeat the timeout. The whole queue is emptied, as other events may stand
                // before the damage report.
                while (XPending(display_)) {
                    XEvent event;
                    XNextEvent(display_, &event);
                    drawn = drawn || event.type == damageEventBase_ + XDamageNotify;
                }
                XWindowAttributes attrs;
                // The window is checked only when no drawing was reported, so a last frame shown
                // before the window closed still counts. Without this check a viewer that ended
                // would cost the full kShowTimeoutMs.
                gone = !drawn && (!XGetWindowAttributes(display_, window, &attrs) || attrs.map_state != IsViewable);
                return drawn || gone;
            },
            kShowTimeoutMs, 5);
    }
    XDamageDestroy(display_, damage);  // an error, ignored, once the window is gone
    XSync(display_, True);
    return drawn;
}

void XSession::inputSeen() {
    // The result is dropped on purpose: a key may well end the viewer, and the window going away
    // then is no failure of the input.
    if (focused_) waitFrames(focused_, kInputFrames);
}

void XSession::pressKey(KeySym key) {
    // XTest takes a physical key, not a symbol. A symbol that needs Shift has the same keycode as
    // its unshifted one, so Shift must be pressed separately.
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), True, 0);
    XSync(display_, False);
    inputSeen();
}

void XSession::releaseKey(KeySym key) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), False, 0);
    XSync(display_, False);
    inputSeen();
}

void XSession::quickTap(KeySym key, unsigned holdMs) {
    const KeyCode code = XKeysymToKeycode(display_, key);
    // The press comes holdMs after whatever came before it too: a release
    // and a press of one key in the same millisecond read as the key's
    // autorepeat, which no finger makes.
    XTestFakeKeyEvent(display_, code, True, holdMs);
    // Each delay counts from the event before: with holdMs 30 the press comes after 30 ms and the
    // release after about 60, and XSync returns once both are done.
    XTestFakeKeyEvent(display_, code, False, holdMs);
    XSync(display_, False);
}

void XSession::holdKey(KeySym key, unsigned holdMs) {
    const KeyCode code = XKeysymToKeycode(display_, key);
    XTestFakeKeyEvent(display_, code, True, 0);
    XTestFakeKeyEvent(display_, code, False, holdMs);
    XSync(display_, False);
    inputSeen();
}

void XSession::tapKey(KeySym key) {
    pressKey(key);
    releaseKey(key);
}

void XSession::moveMouse(int screenX, int screenY) {
    XTestFakeMotionEvent(display_, DefaultScreen(display_), screenX, screenY, 0);
    XSync(display_, False);
    inputSeen();
}

void XSession::pressButton(unsigned button) {
    XTestFakeButtonEvent(display_, button, True, 0);
    XSync(display_, False);
    inputSeen();
}

void XSession::releaseButton(unsigned button) {
    XTestFakeButtonEvent(display_, button, False, 0);
    XSync(display_, False);
    inputSeen();
}

bool XSession::pointer(int& screenX, int& screenY) {
    Window root = 0, child = 0;
    int winX = 0, winY = 0;
    unsigned mask = 0;
    return XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &screenX, &screenY, &winX, &winY, &mask);
}

Image XSession::capture(Window window) {
    Image image;
    XWindowAttributes attrs;
    // A window that is gone gives an empty image of 0 by 0, not a failure; settledCapture() simply
    // tries again while waiting for the room to show.
    if (!XGetWindowAttributes(display_, window, &attrs)) return image;
    XImage* x = XGetImage(display_, window, 0, 0, unsigned(attrs.width), unsigned(attrs.height), AllPlanes, ZPixmap);
    if (!x) return image;
    image.width = attrs.width;
    image.height = attrs.height;
    image.rgb.resize(size_t(image.width) * size_t(image.height) * 3);
    // Where each colour sits in a pixel depends on the window's visual, so the shifts come from
    // the image's masks: a red mask of 0xFF0000 gives 16.
    const int rs = maskShift(x->red_mask), gs = maskShift(x->green_mask), bs = maskShift(x->blue_mask);
    size_t i = 0;
    for (int py = 0; py < image.height; ++py)
        for (int px = 0; px < image.width; ++px) {
            const unsigned long p = XGetPixel(x, px, py);
            image.rgb[i++] = uint8_t((p & x->red_mask) >> rs);
            image.rgb[i++] = uint8_t((p & x->green_mask) >> gs);
            image.rgb[i++] = uint8_t((p & x->blue_mask) >> bs);
        }
    XDestroyImage(x);
    return image;
}

void XSession::closeWindow(Window window) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask the message goes to the client that created the window. It is a request:
    // the viewer ends by itself, so follow it with waitExit().
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

// ---- Fixture ----

void KelvaneE2eTest::SetUp() {
    char folderTemplate[] = "/tmp/kelvane-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    folder_ = std::string(folderTemplate) + "/";
    configFolder_ = std::string(folderTemplate) + "-config/";
    std::filesystem::create_directories(configFolder_);
    makeFolder("tree/alpha");
    makeFolder("tree/beta");
    makeFile("tree/one.txt", "1");
    makeFile("tree/two.txt", "22");
    ASSERT_TRUE(xvfb_.start()) << xvfb_.error();
    ASSERT_TRUE(x_.open(xvfb_.display(), kShowTimeoutMs)) << "cannot connect to " << xvfb_.display();
}

void KelvaneE2eTest::TearDown() {
    // The viewer must be gone before its folders are removed, or it could still write into them.
    if (app_.running()) {
        app_.sendSignal(SIGKILL);
        app_.waitExit(5000);
    }
    // With an error code remove_all reports a failure instead of throwing, so clean-up goes on to
    // the second folder.
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);  // links are not followed
    if (!configFolder_.empty()) std::filesystem::remove_all(configFolder_, ignored);
}

void KelvaneE2eTest::makeFolder(const std::string& relative) {
    std::filesystem::create_directories(folder_ + relative);
}

void KelvaneE2eTest::makeFile(const std::string& relative, const std::string& content) {
    // The folder must exist already, since opening a file does not create it; existing content is
    // replaced. The stream closes on return, so a viewer launched next reads the whole file.
    std::ofstream out(folder_ + relative, std::ios::binary);
    out << content;
}

void KelvaneE2eTest::launch(std::vector<std::string> args,
                            std::vector<std::pair<std::string, std::string>> environment) {
    if (args.empty()) makeFile("Path.cfg", folder_ + "tree/\n");
    LaunchOptions options;
    options.args = std::move(args);
    options.workingFolder = folder_;
    options.display = xvfb_.display();
    options.environment = {{"HOME", configFolder_}, {"XDG_CONFIG_HOME", configFolder_}};
    options.environment.insert(options.environment.end(), environment.begin(), environment.end());
    ASSERT_TRUE(app_.start(options)) << "cannot start " << viewerBinary();
}

Window KelvaneE2eTest::launchAndWaitForWindow(std::vector<std::string> args) {
    launch(std::move(args));
    const Window window = x_.waitForWindow("Kelvane", kShowTimeoutMs);
    EXPECT_NE(window, 0u) << "no window; stderr: " << app_.standardError();
    if (window) x_.focus(window);
    return window;
}

Window KelvaneE2eTest::launchTracingAndWaitForWindow(std::vector<std::string> args) {
    launch(std::move(args), {{"KELVANE_TRACE_ROOM", "1"}});
    const Window window = x_.waitForWindow("Kelvane", kShowTimeoutMs);
    EXPECT_NE(window, 0u) << "no window; stderr: " << app_.standardError();
    if (window) x_.focus(window);
    return window;
}

Image KelvaneE2eTest::settledCapture(Window window) {
    Image image;
    // The first frame is there once the room's blue shows.
    const bool shown = waitUntil(
        [&] {
            image = x_.capture(window);
            int lit = 0;
            for (size_t i = 0; i + 2 < image.rgb.size(); i += 3) lit += image.rgb[i + 2] > 64;
            // An eighth of the picture must have blue above 64: at 640 by 480, more than 38400
            // pixels. Being strict, the test also fails for an empty image, where both sides are
            // 0.
            return lit > image.width * image.height / 8;
        },
        kShowTimeoutMs, 50);
    EXPECT_TRUE(shown) << "the room never showed; stderr: " << app_.standardError();
    if (!shown) return image;
    const bool settled = waitUntil(
        [&] {
            if (!x_.waitFrames(window, kSettleFrames)) return true;
            const Image next = x_.capture(window);
            const bool same = next.countDifferentOutsideRateLine(image) == 0;
            // Each capture becomes the next one's reference, so a picture still moving is compared
            // with its latest state, not with the first frame.
            image = next;
            return same;
        },
        kShowTimeoutMs, 0);
    EXPECT_TRUE(settled) << "the picture did not settle";
    return image;
}

std::string KelvaneE2eTest::lastRoom() const {
    const std::string out = app_.standardOutput();
    // The search starts at the last newline, so a line the viewer is still writing is not taken:
    // "room: /a/" and a newline, then "room: /b", gives "/a/".
    const size_t end = out.rfind('\n');
    if (end == std::string::npos) return std::string();
    const size_t start = out.rfind("room: ", end);
    if (start == std::string::npos) return std::string();
    // Other trace lines ("rest") may follow the last room's.
    const size_t lineEnd = out.find('\n', start);
    // The 6 is the length of "room: ". For "room: /a/" the newline is at 9, so 9 - 0 - 6 = 3
    // characters are kept.
    return out.substr(start + 6, lineEnd - start - 6);
}

bool KelvaneE2eTest::reaches(const std::string& room) {
    // The match is exact, with the closing "/" the trace prints. Only the latest room is looked
    // at, so one entered and left between two polls, 20 ms apart, is missed.
    return waitUntil([&] { return lastRoom() == room; }, kShowTimeoutMs, 20);
}
