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
