// End-to-end: the viewer left alone in a window for a minute, drawing as fast
// as it can with the overlay on, must keep its resident size flat once warm.
// The overlay's text and the frames the driver keeps until they are done
// made it grow by tens of megabytes a minute here.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/E2eHarness.h"

namespace {

// Start-up, the first frames and the driver's compiled code settle in this time.
constexpr int kWarmUpMs = 10000;
// The soak itself: thousands of frames on this machine.
constexpr int kSoakMs = 50000;
// The size is read once a second this many times at the end of the warm-up
// and at the end of the soak, and the medians compared: single readings
// move by a megabyte or two as the allocator hands memory back and forth.
constexpr int kReadings = 9;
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

// Median of kReadings readings of VmRSS a second apart, or -1.
long medianResidentKb(pid_t pid) {
    std::vector<long> readings;
    for (int i = 0; i < kReadings; ++i) {
        if (i) sleepMs(1000);
        readings.push_back(residentKb(pid));
    }
    std::sort(readings.begin(), readings.end());
    return readings[readings.size() / 2];
}

}  // namespace

TEST_F(KelvaneE2eTest, ResidentSizeStaysFlatForAMinuteInAWindow) {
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

    sleepMs(kWarmUpMs);
    const long warm = medianResidentKb(app_.pid());
    ASSERT_GT(warm, 0);
    sleepMs(kSoakMs);
    ASSERT_TRUE(app_.running()) << app_.standardError();
    const long soaked = medianResidentKb(app_.pid());
    EXPECT_LE(soaked - warm, kAllowedGrowthKb)
        << "median resident size " << warm << " KiB after warm-up, " << soaked << " KiB a minute later";
    // The overlay was being drawn all along: its text is in the window.
    const Image image = x_.capture(window);
    EXPECT_GT(image.countWhite(0, 0, image.width, image.height), 100);

    x_.closeWindow(window);
    EXPECT_EQ(app_.waitExit(10000), 0);
}
