// End-to-end: the settings file in a private HOME and XDG_CONFIG_HOME. A
// toggle set in one run is there in the next; --no-settings neither reads
// nor writes the file; a damaged file gives one line and the defaults.
#include <X11/keysym.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/E2eHarness.h"

namespace {

// The frame rate's line at the bottom left of the 640 x 480 window.
const int kFpsX = 0, kFpsY = 440, kFpsW = 120, kFpsH = 40;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class SettingsE2eTest : public KelvaneE2eTest {
protected:
    // Starts the viewer with args, waits for its first settled picture and
    // says whether the frame rate shows in it.
    bool startShowsFrameRate(Window& window, std::vector<std::string> args = {}) {
        window = launchAndWaitForWindow(std::move(args));
        if (!window) return false;
        return settledCapture(window).countWhite(kFpsX, kFpsY, kFpsW, kFpsH) > 10;
    }
    void quit(Window window) {
        x_.closeWindow(window);
        EXPECT_EQ(app_.waitExit(kShowTimeoutMs), 0) << app_.standardError();
    }
};

}  // namespace

TEST_F(SettingsE2eTest, AToggleSetInOneRunIsThereInTheNext) {
    Window window = 0;
    ASSERT_TRUE(startShowsFrameRate(window)) << "the frame rate shows without a settings file";
    x_.tapKey(XK_f);
    EXPECT_TRUE(waitUntil([&] { return x_.capture(window).countWhite(kFpsX, kFpsY, kFpsW, kFpsH) == 0; }, 60000));
    quit(window);
    const std::string written = readFile(settingsFile());
    EXPECT_NE(written.find("frame_rate = off\n"), std::string::npos) << written;

    EXPECT_FALSE(startShowsFrameRate(window)) << "F's change was forgotten";
    quit(window);
    EXPECT_EQ(app_.standardError(), "");

    // --no-settings: the defaults, and the file stays as it was.
    EXPECT_TRUE(startShowsFrameRate(window, {"--no-settings", folder() + "tree"}));
    x_.tapKey(XK_n);
    quit(window);
    EXPECT_EQ(readFile(settingsFile()), written);
}

TEST_F(SettingsE2eTest, ADamagedFileGivesOneLineAndTheDefaultsAndIsLeftAlone) {
    std::filesystem::create_directories(configFolder() + "kelvane");
    const std::string damaged = "frame_rate = off\nnames on\n";
    {
        std::ofstream out(settingsFile(), std::ios::binary);
        out << damaged;
    }
    Window window = 0;
    EXPECT_TRUE(startShowsFrameRate(window)) << "a damaged file's values were used";
    quit(window);
    const std::string err = app_.standardError();
    EXPECT_EQ(err.find("kelvane: settings " + settingsFile()), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    EXPECT_EQ(readFile(settingsFile()), damaged);
}

TEST_F(SettingsE2eTest, TheWindowOpensAtTheSizeItHadWhenTheViewerQuit) {
    Window window = launchAndWaitForWindow();
    ASSERT_NE(window, 0u);
    settledCapture(window);
    XResizeWindow(x_.display(), window, 800, 600);
    XSync(x_.display(), False);
    // The viewer has taken the new size once its picture fills it.
    EXPECT_TRUE(waitUntil(
        [&] {
            const Image big = x_.capture(window);
            return big.width == 800 && big.height == 600 && big.pixel(400, 3) != 0 && big.pixel(700, 300) != 0;
        },
        kShowTimeoutMs));
    x_.waitFrames(window, kInputFrames);
    quit(window);
    EXPECT_NE(readFile(settingsFile()).find("window_size = 800x600\n"), std::string::npos) << readFile(settingsFile());

    window = launchAndWaitForWindow();
    ASSERT_NE(window, 0u);
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(x_.geometry(window, x, y, width, height));
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    quit(window);
}
