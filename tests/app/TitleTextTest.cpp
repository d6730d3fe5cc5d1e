// The window title's words: the current folder, and the progress of a long
// read once it has run past the announcement delay.
#include "app/TitleText.h"

#include <gtest/gtest.h>

TEST(TitleTextTest, TitleNamesTheFolderAndTheProgressWhenThereAreAny) {
    struct Case {
        const char* folder;
        const char* progress;
        bool helpHint;
        const char* title;
    };
    const Case cases[] = {
        {"", "", false, "Kelvane"},
        {"/usr/include/", "", false, "Kelvane - /usr/include/"},
        {"", "reading: 1 folders", false, "Kelvane - reading: 1 folders"},
        {"./", "reading: x", false, "Kelvane - ./ - reading: x"},
        // The hint comes last, so the title starts as it does without it.
        {"", "", true, "Kelvane - H for help"},
        {"./", "reading: x", true, "Kelvane - ./ - reading: x - H for help"},
    };
    for (const Case& c : cases) EXPECT_EQ(titleText(c.folder, c.progress, c.helpHint), c.title);
}

TEST(TitleTextTest, ProgressGivesCountsAndARateOverTheWholeRun) {
    ScanProgress progress;
    progress.started = true;
    progress.folders = 1234;
    progress.entries = 56789;
    progress.elapsedMs = 2000;
    progress.lastProgressMs = 1990;  // getting on
    EXPECT_EQ(progressText(progress), "reading: 1,234 folders, 56,789 entries, 28,394 entries/s");
    progress.elapsedMs = 0;
    EXPECT_EQ(progressText(progress), "reading: 1,234 folders, 56,789 entries, 0 entries/s");
    progress.folders = 1;
    progress.entries = 1;
    EXPECT_EQ(progressText(progress), "reading: 1 folder, 1 entry, 0 entries/s");
}

TEST(TitleTextTest, ProgressIsShownOnlyWhileALongScanRuns) {
    struct Case {
        bool started;
        bool finished;
        uint64_t elapsedMs;
        bool shown;
    };
    const Case cases[] = {
        {false, false, 0, false},
        {true, false, kAnnounceAfterMs - 1, false},
        {true, false, kAnnounceAfterMs, true},
        {true, true, 60000, false},
    };
    for (const Case& c : cases) {
        ScanProgress progress;
        progress.started = c.started;
        progress.finished = c.finished;
        progress.elapsedMs = c.elapsedMs;
        EXPECT_EQ(progressWorthShowing(progress), c.shown) << c.elapsedMs;
    }
}

// A scan that has not got on for a while (starved of the processor at its
// low priority, or on a slow disk) says it waits, in the progress line and
// the lines that wait on its totals; the waiting line holds no rate, so it
// stands still while the scan does.
TEST(TitleTextTest, AScanThatStandsStillSaysItWaits) {
    struct Case {
        bool started;
        bool finished;
        uint64_t elapsedMs;
        uint64_t lastProgressMs;
        const char* progressLine;
        const char* state;
    };
    const Case cases[] = {
        {true, false, 30000, 30000 - kScanWaitingAfterMs + 1, "reading: 1,234 folders, 56,789 entries, 1,892 entries/s",
         "scanning"},
        {true, false, 30000, 30000 - kScanWaitingAfterMs, "reading: 1,234 folders, 56,789 entries, waiting",
         "scan waiting"},
        // Nothing read yet, for longer than the wait.
        {true, false, kScanWaitingAfterMs + 500, 0, "reading: 1,234 folders, 56,789 entries, waiting", "scan waiting"},
        // A figure taken as a worker got on, a moment after the clock was read.
        {true, false, 5000, 5001, "reading: 1,234 folders, 56,789 entries, 11,357 entries/s", "scanning"},
        // A finished scan waits for nothing, however long ago its last folder.
        {true, true, 90000, 10, "reading: 1,234 folders, 56,789 entries, 630 entries/s", "scanning"},
    };
    for (const Case& c : cases) {
        ScanProgress progress;
        progress.started = c.started;
        progress.finished = c.finished;
        progress.folders = 1234;
        progress.entries = 56789;
        progress.elapsedMs = c.elapsedMs;
        progress.lastProgressMs = c.lastProgressMs;
        EXPECT_EQ(progressText(progress), c.progressLine) << c.elapsedMs << " " << c.lastProgressMs;
        EXPECT_EQ(scanStateWords(progress), c.state) << c.elapsedMs << " " << c.lastProgressMs;
        EXPECT_EQ(foldersReadWords(progress), "1,234 folders read");
    }
}
