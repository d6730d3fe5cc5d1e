// End-to-end: the viewer left alone in a window for thousands of frames,
// drawing as fast as it can with the overlay on, must keep its resident size
// flat once warm.
// The overlay's text and the frames the driver keeps until they are done
// made it grow by tens of megabytes a minute here.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/E2eHarness.h"

namespace {

// Start-up, the first frames and the driver's compiled code settle in these
// frames.
constexpr int kWarmUpFrames = 300;
// The soak itself: a leak of 3 KiB a frame would pass the allowed growth.
constexpr int kSoakFrames = 2000;
// The size is read this many times, kReadingFrames frames apart, at the end
// of the warm-up and at the end of the soak, and the medians compared:
// single readings move by a megabyte or two as the allocator hands memory
// back and forth.
constexpr int kReadings = 9;
constexpr int kReadingFrames = 20;
// Allowed growth over the soak: allocator noise, not a per-frame leak.
constexpr long kAllowedGrowthKb = 5 * 1024;

// VmRSS of a process in KiB, or -1 when it cannot be read.
long residentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = -1;
            status >> kb;
            return kb;
        }
        std::getline(status, key);
    }
    return -1;
}

// Median of kReadings readings of VmRSS kReadingFrames frames apart, or -1
// when the window stopped showing frames.
long medianResidentKb(XSession& x, Window window, pid_t pid) {
    std::vector<long> readings;
    for (int i = 0; i < kReadings; ++i) {
        if (i && !x.waitFrames(window, kReadingFrames)) return -1;
        readings.push_back(residentKb(pid));
    }
    std::sort(readings.begin(), readings.end());
    return readings[readings.size() / 2];
}

}  // namespace

TEST_F(KelvaneE2eTest, ResidentSizeStaysFlatOverThousandsOfFramesInAWindow) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine, so the resident size says nothing here";
#endif
    // Enough rooms and blocks in view that the frame makes the driver work:
    // the growth came with what a frame draws.
    for (int d = 0; d < 30; ++d) {
        const std::string child = "world/d" + std::to_string(d);
        makeFolder(child);
        for (int i = 0; i < 30; ++i) makeFile(child + "/f" + std::to_string(i));
    }
    for (int i = 0; i < 200; ++i) makeFile("world/f" + std::to_string(i));
    const Window window = launchAndWaitForWindow({folder() + "world"});
    ASSERT_NE(window, 0u);

    ASSERT_TRUE(x_.waitFrames(window, kWarmUpFrames)) << app_.standardError();
    const long warm = medianResidentKb(x_, window, app_.pid());
    ASSERT_GT(warm, 0);
    ASSERT_TRUE(x_.waitFrames(window, kSoakFrames)) << app_.standardError();
    const long soaked = medianResidentKb(x_, window, app_.pid());
    ASSERT_GT(soaked, 0) << app_.standardError();
    EXPECT_LE(soaked - warm, kAllowedGrowthKb) << "median resident size " << warm << " KiB after warm-up, " << soaked
                                               << " KiB " << kSoakFrames << " frames later";
    // The overlay was being drawn all along: its text is in the window.
    const Image image = x_.capture(window);
    EXPECT_GT(image.countWhite(0, 0, image.width, image.height), 100);

    x_.closeWindow(window);
    EXPECT_EQ(app_.waitExit(kShowTimeoutMs), 0);
}
