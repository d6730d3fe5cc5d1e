// End-to-end harness: runs the real kelvane binary on a private Xvfb, drives
// it with XTest key and mouse events, reads its window's pixels and ends it
// the ways a user or the system would. Everything waits on what the viewer
// shows: its frames (each one damages the window, which the X server's
// DAMAGE extension reports), its pixels, its title and its standard output.
// The timeouts are failure limits only, generous enough for a loaded machine
// and the sanitizers.
//
// Typical use (see KelvaneE2eTest.cpp):
//   KelvaneE2eTest fixture -> launch({folder}) -> window() -> tapKey(XK_w)
//   -> capture() -> compare pixels -> closeWindow() -> waitExit()
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "e2e/XvfbServer.h"
#include "support/BuildPaths.h"

// Polls until the condition holds or the time is up; true when it held.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs, int stepMs = 20);

// How long a wait on the viewer may take before the test fails: a frame
// under the sanitizers on a machine with a load of 8 takes up to seconds.
constexpr int kShowTimeoutMs = 60000;
// Frames shown after an input event reaches the viewer's connection until
// one is sure to have polled it: the frame being drawn may have polled
// before, the next polls after; one more in case a frame's picture reaches
// the window in more than one piece.
constexpr int kInputFrames = 3;
// A picture is settled when it stays the same over this many frames.
constexpr int kSettleFrames = 3;

// RGB pixels of a window, top row first.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;

    uint32_t pixel(int x, int y) const;  // 0xRRGGBB; y from the top
    // The frame rate line at the bottom left, which changes every frame.
    static bool inRateLine(int x, int y, int height) { return x < 160 && y >= height - 40; }
    // Pixels in the rectangle whose red, green and blue are all above 200.
    int countWhite(int x, int y, int w, int h) const;
    // Pixels that differ between two images of the same size.
    int countDifferent(const Image& other) const;
    // The same, leaving out the frame rate line.
    int countDifferentOutsideRateLine(const Image& other) const;
};

// What to start: arguments after the program name, the working folder, the
// display (empty: DISPLAY unset) and extra environment variables.
struct LaunchOptions {
    std::vector<std::string> args;
    std::string workingFolder;
    std::string display;
    std::vector<std::pair<std::string, std::string>> environment;
};

// The viewer as a child process; standard output and error go to files that
// can be read at any time. Killed on destruction if still running.
class KelvaneProcess {
public:
    KelvaneProcess() = default;
    ~KelvaneProcess();
    KelvaneProcess(const KelvaneProcess&) = delete;
    KelvaneProcess& operator=(const KelvaneProcess&) = delete;

    bool start(const LaunchOptions& options, const std::string& binary = viewerBinary());
    // The exit code; 128 + the signal when killed by one; -1 on timeout.
    int waitExit(int timeoutMs);
    bool running();
    void sendSignal(int signal);
    pid_t pid() const { return pid_; }
    std::string standardOutput() const;
    std::string standardError() const;

private:
    pid_t pid_ = -1;
    int exitCode_ = -1;
    std::string outPath_, errPath_;
};

// A client connection to the test's X server.
class XSession {
public:
    XSession() = default;
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool open(const std::string& display, int timeoutMs = 10000);
    Display* display() const { return display_; }

    // A viewable top-level window with this title, or this title followed
    // by " - " and more; 0 when none in time.
    Window waitForWindow(const std::string& title, int timeoutMs = 20000);
    // The window's title as the window system holds it.
    std::string title(Window window);
    // Client size and the client area's position on the screen.
    bool geometry(Window window, int& x, int& y, int& width, int& height);
    // Keyboard focus and pointer into the window; the input below then
    // waits on its frames.
    void focus(Window window);

    // True once `count` frames have been shown in the window after the call;
    // false when the window went away (the viewer ended) or a frame did not
    // come within kShowTimeoutMs of the one before. A viewer at rest draws
    // only when something asks for it, so each frame is asked for as the
    // window system asks when the window must be painted again (an Expose);
    // with ask false nothing is asked, and only what the viewer draws of
    // itself counts.
    bool waitFrames(Window window, int count, bool ask = true);

    // Each input event returns once kInputFrames frames of the focused
    // window have been shown after it, so the viewer has seen it (a key
    // pressed and released between two of its polls would be lost). With no
    // window focused, or once it is gone, they return at once.
    void pressKey(KeySym key);
    void releaseKey(KeySym key);
    void tapKey(KeySym key);  // pressKey, releaseKey
    // A press and a release holdMs apart, the press holdMs after the last
    // event, as a quick finger makes them, with no wait on frames: the
    // server itself delays them.
    void quickTap(KeySym key, unsigned holdMs);
    // The key pressed now and released holdMs later by the server itself
    // (an input of that length, not a wait of the test's), then
    // kInputFrames frames, so the viewer has seen the release.
    void holdKey(KeySym key, unsigned holdMs);
    void moveMouse(int screenX, int screenY);
    void pressButton(unsigned button);  // 1 left, 2 middle, 3 right
    void releaseButton(unsigned button);
    bool pointer(int& screenX, int& screenY);

    Image capture(Window window);
    // The window manager's close request: WM_DELETE_WINDOW.
    void closeWindow(Window window);

private:
    void inputSeen();

    Display* display_ = nullptr;
    Window focused_ = 0;
    int damageEventBase_ = -1;  // the DAMAGE extension's first event code, once asked
};

// Fixture: a fresh Xvfb and a temporary folder per test, the viewer started
// on demand. The folder holds a small tree ("tree/") to view.
class KelvaneE2eTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the viewer on the Xvfb in the temporary folder. Empty args view
    // the "tree/" folder through a Path.cfg written there.
    void launch(std::vector<std::string> args = {}, std::vector<std::pair<std::string, std::string>> environment = {});
    // Launches and waits for the window, focused; fails the test otherwise.
    Window launchAndWaitForWindow(std::vector<std::string> args = {});
    // The same with the viewer's room trace on (KELVANE_TRACE_ROOM): it
    // prints "room: FOLDER" whenever the room holding the eye changes.
    Window launchTracingAndWaitForWindow(std::vector<std::string> args);
    // Waits until the room's blue shows and the picture, the frame rate line
    // left out, stays the same over kSettleFrames frames; fails the test
    // when it does not settle.
    Image settledCapture(Window window);
    // The last room the trace has printed ("" before the first).
    std::string lastRoom() const;
    // Waits until the trace's last room is `room`.
    bool reaches(const std::string& room);

    const std::string& folder() const { return folder_; }  // ends with "/"
    // The viewer's private HOME and XDG_CONFIG_HOME, outside folder() so no
    // viewed tree holds it: every launch remembers its settings here, never
    // in the real home. Ends with "/".
    const std::string& configFolder() const { return configFolder_; }
    // Where the viewer keeps its settings under configFolder().
    std::string settingsFile() const { return configFolder_ + "kelvane/settings"; }  // as the viewer names it
    void makeFolder(const std::string& relative);
    void makeFile(const std::string& relative, const std::string& content = "");

    XvfbServer xvfb_;
    XSession x_;
    KelvaneProcess app_;
    std::string folder_;
    std::string configFolder_;
};
