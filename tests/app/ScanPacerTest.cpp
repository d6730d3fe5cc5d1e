// The scan's pace from what the frames show: a fair share after a few
// frames without the person's input, until the next, and while the view
// waits on the totals; the scan is told of changes only, and told again
// when it was not there yet to hear.
#include "app/ScanPacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What the pacer told the scan, in order.
struct Told {
    std::vector<ScanPace> paces;
    bool scanThere = true;
    ScanPacer pacer{[this](ScanPace pace) {
        if (scanThere) paces.push_back(pace);
        return scanThere;
    }};

    void quietFrames(int count, bool waiting = false) {
        for (int i = 0; i < count; ++i) pacer.afterFrame(false, waiting);
    }
};

const ScanPace kBack = ScanPace::Background;
const ScanPace kFair = ScanPace::Fair;

}  // namespace

TEST(ScanPacerTest, QuietFramesGiveAFairShareUntilThePersonIsActive) {
    Told told;
    told.pacer.afterFrame(true, false);
    told.quietFrames(ScanPacer::kQuietFrames - 1);
    EXPECT_EQ(told.paces, (std::vector<ScanPace>{kBack}));
    told.quietFrames(1);
    EXPECT_EQ(told.paces, (std::vector<ScanPace>{kBack, kFair}));
    told.quietFrames(20);  // frames drawn for the scan's figures keep it
    EXPECT_EQ(told.paces, (std::vector<ScanPace>{kBack, kFair}));
    told.pacer.afterFrame(true, false);  // a key: the frames want the processor
    told.quietFrames(ScanPacer::kQuietFrames - 1);
    EXPECT_EQ(told.paces, (std::vector<ScanPace>{kBack, kFair, kBack}));
    told.pacer.afterFrame(true, false);  // the next key of a word, before the pace turned
    told.quietFrames(ScanPacer::kQuietFrames);
    EXPECT_EQ(told.paces, (std::vector<ScanPace>{kBack, kFair, kBack, kFair}));
    EXPECT_EQ(told.pacer.pace(), kFair);
}

TEST(ScanPacerTest, WaitingOnTotalsGivesAFairShareEvenWhileThePersonMoves) {
    Told told;
    told.pacer.afterFrame(true, true);
    told.pacer.afterFrame(true, true);
    EXPECT_EQ(told.paces, (std::vector<ScanPace>{kFair}));
    told.pacer.afterFrame(true, false);  // the totals came, or the mode went off
    EXPECT_EQ(told.paces, (std::vector<ScanPace>{kFair, kBack}));
    told.quietFrames(ScanPacer::kQuietFrames, true);
    told.quietFrames(3, false);  // still quiet since the last input
    EXPECT_EQ(told.paces, (std::vector<ScanPace>{kFair, kBack, kFair}));
}

TEST(ScanPacerTest, AScanStartedLaterIsToldThePaceOfItsFirstFrame) {
    Told told;
    told.scanThere = false;
    told.quietFrames(2, true);
    EXPECT_TRUE(told.paces.empty());
    told.scanThere = true;
    told.quietFrames(2, true);
    EXPECT_EQ(told.paces, (std::vector<ScanPace>{kFair}));
}
