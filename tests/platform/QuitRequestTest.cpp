// QuitRequest and QuitPoller: SIGINT, SIGTERM and SIGHUP set the flag (and say which), and the
// poller is asked at most once per interval while the flag is clear.
#include <gtest/gtest.h>

#include <signal.h>

#include "platform/QuitPoller.h"
#include "platform/QuitRequest.h"

namespace {

int gPolls = 0;
void countPoll() { ++gPolls; }

// Keeps the test process's own signal handling as it was.
class QuitRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        sigaction(SIGINT, nullptr, &oldInt_);
        sigaction(SIGTERM, nullptr, &oldTerm_);
        sigaction(SIGHUP, nullptr, &oldHup_);
        // Whatever the test runner inherited, each case starts from the
        // default disposition it sets up itself.
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
        clearQuitRequest();
        gPolls = 0;
    }
    void TearDown() override {
        clearQuitRequest();
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
        sigaction(SIGHUP, &oldHup_, nullptr);
    }
    struct sigaction oldInt_ = {};
    struct sigaction oldTerm_ = {};
    struct sigaction oldHup_ = {};
};

}  // namespace

TEST_F(QuitRequestTest, InterruptTerminateAndHangUpSetTheFlag) {
    installQuitSignalHandlers();
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        clearQuitRequest();
        EXPECT_FALSE(quitFlagSet());
        ASSERT_EQ(raise(signal), 0);  // the process goes on: the handler only marks it
        EXPECT_TRUE(quitFlagSet());
        EXPECT_TRUE(QuitPoller().quitRequested());
        EXPECT_EQ(quitSignal(), signal);
    }
    clearQuitRequest();
    requestQuit();
    EXPECT_EQ(quitSignal(), 0);  // a window close is no signal
}

// Started under `nohup` (SIGHUP ignored) or as a shell's background job
// (SIGINT ignored), the program lives on when that signal comes.
TEST_F(QuitRequestTest, ASignalIgnoredBeforeStaysIgnored) {
    ::signal(SIGHUP, SIG_IGN);
    installQuitSignalHandlers();
    ASSERT_EQ(raise(SIGHUP), 0);
    EXPECT_FALSE(quitFlagSet());
    ASSERT_EQ(raise(SIGTERM), 0);  // the others still quit
    EXPECT_TRUE(quitFlagSet());
    EXPECT_EQ(quitSignal(), SIGTERM);
}

TEST_F(QuitRequestTest, ThePollerIsAskedOncePerIntervalAndNotOnceTheFlagIsSet) {
    QuitPoller poller;
    poller.setInterval(60 * 60 * 1000);  // an hour: only the first read polls
    poller.setPoll(countPoll);
    for (int i = 0; i < 1000; ++i) EXPECT_FALSE(poller.quitRequested());
    EXPECT_EQ(gPolls, 1);

    poller.setInterval(0);  // every read polls
    for (int i = 0; i < 10; ++i) poller.quitRequested();
    EXPECT_EQ(gPolls, 11);

    requestQuit();
    EXPECT_TRUE(poller.quitRequested());
    EXPECT_EQ(gPolls, 11);  // a set flag answers without asking
    EXPECT_TRUE(quitFlagSet());
}
