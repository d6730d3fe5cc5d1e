// The scan's pace from what the frames show: a fair share once the loop
// rests until the person is active again, and while the view waits on the
// totals; the scan is told of changes only, and told again when it was
// not there yet to hear.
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
};

const ScanPace B = ScanPace::Background;
const ScanPace F = ScanPace::Fair;

}  // namespace

TEST(ScanPacerTest, ARestGivesAFairShareUntilThePersonIsActive) {
    Told told;
    told.pacer.afterFrame(true, false);
    told.pacer.afterFrame(false, false);
    told.pacer.afterFrame(false, false);
    EXPECT_EQ(told.paces, (std::vector<ScanPace>{B}));
    told.pacer.resting();
    // The frames the scan's figures bring after the rest keep the share.
    told.pacer.afterFrame(false, false);
    told.pacer.afterFrame(false, false);
    EXPECT_EQ(told.paces, (std::vector<ScanPace>{B, F}));
    told.pacer.afterFrame(true, false);  // a key: the frames want the processor
    told.pacer.afterFrame(false, false);
    EXPECT_EQ(told.paces, (std::vector<ScanPace>{B, F, B}));
    told.pacer.resting();
    EXPECT_EQ(told.paces, (std::vector<ScanPace>{B, F, B, F}));
    EXPECT_EQ(told.pacer.pace(), F);
}

TEST(ScanPacerTest, WaitingOnTotalsGivesAFairShareEvenWhileThePersonMoves) {
    Told told;
    told.pacer.afterFrame(true, true);
    told.pacer.afterFrame(true, true);
    EXPECT_EQ(told.paces, (std::vector<ScanPace>{F}));
    told.pacer.afterFrame(true, false);  // the totals came, or the mode went off
    EXPECT_EQ(told.paces, (std::vector<ScanPace>{F, B}));
    told.pacer.resting();
    told.pacer.afterFrame(false, true);
    told.pacer.afterFrame(false, false);  // still rested since the last activity
    EXPECT_EQ(told.paces, (std::vector<ScanPace>{F, B, F}));
}

TEST(ScanPacerTest, AScanStartedLaterIsToldThePaceOfItsFirstFrame) {
    Told told;
    told.scanThere = false;
    told.pacer.afterFrame(false, true);
    told.pacer.resting();
    EXPECT_TRUE(told.paces.empty());
    told.scanThere = true;
    told.pacer.afterFrame(false, true);
    told.pacer.afterFrame(false, true);
    EXPECT_EQ(told.paces, (std::vector<ScanPace>{F}));
}
