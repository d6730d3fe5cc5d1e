// End-to-end: the search that reaches a file, with real keys on the real
// viewer. It runs with its room trace on (KELVANE_TRACE_ROOM), which also
// prints the info line's words whenever they change ("info: NAME ..."), so
// the test reads what the crosshair names from the program's own output.
#include <X11/keysym.h>

#include <string>

#include "e2e/E2eHarness.h"

namespace {

class SearchE2eTest : public KelvaneE2eTest {
protected:
    // tree/include/ with 200 files, stdio.h among them, and two names that
    // hold it (gstdio.h before ustdio.h: the same length, by name).
    void makeIncludeRoom() {
        makeFolder("tree/include");
        for (int i = 0; i < 197; ++i) makeFile("tree/include/header" + std::to_string(i) + ".h", "x");
        makeFile("tree/include/stdio.h", std::string(3000, 's'));
        makeFile("tree/include/gstdio.h", "g");
        makeFile("tree/include/ustdio.h", "u");
        makeFolder("tree/lib");
    }
    void type(const char* keys) {
        for (const char* c = keys; *c; ++c) x_.tapKey(KeySym(static_cast<unsigned char>(*c)));
    }
    // Whether the info line's last words begin with `name` and a space.
    bool infoNames(const std::string& name) {
        return waitUntil(
            [&] {
                const std::string out = app_.standardOutput();
                const size_t at = out.rfind("info: ");
                return at != std::string::npos && out.compare(at + 6, name.size() + 1, name + " ") == 0;
            },
            kShowTimeoutMs);
    }
};

TEST_F(SearchE2eTest, EnterOnTheBestMatchEndsWithTheCrosshairOnTheFile) {
    makeIncludeRoom();
    const Window window = launchTracingAndWaitForWindow({});
    ASSERT_NE(window, 0u);
    settledCapture(window);
    x_.tapKey(XK_slash);
    type("stdio.h");
    x_.tapKey(XK_Return);
    EXPECT_TRUE(infoNames("stdio.h")) << "stdout: " << app_.standardOutput();
    // The room trace's lines are read among the info lines.
    EXPECT_NE(app_.standardOutput().find("room: " + folder() + "tree/include/\n"), std::string::npos)
        << app_.standardOutput();
    EXPECT_TRUE(app_.running());
}

TEST_F(SearchE2eTest, DownChoosesTheSecondMatch) {
    makeIncludeRoom();
    const Window window = launchTracingAndWaitForWindow({});
    ASSERT_NE(window, 0u);
    settledCapture(window);
    x_.tapKey(XK_slash);
    type("stdio.h");
    x_.tapKey(XK_Down);
    x_.tapKey(XK_Return);
    EXPECT_TRUE(infoNames("gstdio.h")) << "stdout: " << app_.standardOutput();
    // Esc closes the prompt, the next clears the mark, the third quits.
    x_.tapKey(XK_Escape);
    x_.tapKey(XK_Escape);
    EXPECT_TRUE(app_.running());
    x_.tapKey(XK_Escape);
    EXPECT_EQ(app_.waitExit(kShowTimeoutMs), 0) << app_.standardError();
}

}  // namespace
