// The viewer's resident size must not grow with the number of frames drawn:
// the real program draws a small tree offscreen for a short and a long run,
// and the long run's peak may stand only a little above the short one's.
// A driver that keeps a frame's textures or uploads until a swap that never
// comes grew by most of a megabyte a frame here.
//
// A child's peak resident size counts the pages of the process it was forked
// from, so the viewer runs start from a process that runs this test alone
// (the test binary executed again for it): started from a process that had
// run hundreds of tests, both peaks would be that process's size and their
// difference would say nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/BuildPaths.h"
#include "support/FreshProcess.h"
#include "support/TempTree.h"
#include "support/ViewerProcess.h"

namespace {

// Frames that load the driver's code and compile what a frame needs; the
// longer run adds kSoakFrames more of the same frame.
constexpr int kWarmUpFrames = 60;
constexpr int kSoakFrames = 300;
// Allowed growth over the added frames: allocator noise, not a per-frame leak
// (300 frames at even 20 KiB a frame would pass 5.8 MiB).
constexpr long kAllowedGrowthKb = 5 * 1024;

// The short and the long run, compared; what went wrong on standard error,
// and 0 when nothing did.
int soak() {
    TempTree tree;
    const std::string root = tree.mkdir("root");
    tree.mkdir("root/sub");
    tree.file("root/a.txt", 10);
    tree.file("root/sub/b.txt", 10);
    const std::string work = tree.mkdir("work");
    const std::string data = sourceDir() + "/assets";

    ViewerRun shortRun = screenshotRun(root, tree.path("short.png"), kWarmUpFrames, work, data);
    ViewerRun longRun = screenshotRun(root, tree.path("long.png"), kWarmUpFrames + kSoakFrames, work, data);
    longRun.timeoutSeconds = 600;
    const ViewerResult shortResult = runViewer(shortRun);
    const ViewerResult longResult = runViewer(longRun);
    if (!shortResult.endedWith(0) || !longResult.endedWith(0) || shortResult.peakResidentKb <= 0) {
        std::fprintf(stderr, "short run: %s\nlong run: %s\n", shortResult.describe().c_str(),
                     longResult.describe().c_str());
        return 1;
    }
    if (longResult.peakResidentKb - shortResult.peakResidentKb > kAllowedGrowthKb) {
        std::fprintf(stderr, "peak resident size after %d frames: %ld KiB, after %d: %ld KiB\n", kWarmUpFrames,
                     shortResult.peakResidentKb, kWarmUpFrames + kSoakFrames, longResult.peakResidentKb);
        return 1;
    }
    return 0;
}

}  // namespace

TEST(MemorySoakTest, ResidentSizeStaysFlatOverHundredsOfOffscreenFrames) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine, so the resident size says nothing here";
#endif
    expectZeroInFreshProcess(soak);
}
