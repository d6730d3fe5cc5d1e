// The real binary's exit codes where a run could pass for a success without
// being one: a root that is no folder, output that cannot be written (a full
// disk, a closed or broken pipe), folders that failed to read, and a quit
// signal during --summary or -o. Each case is checked on the code and on the line
// that says why.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/TempTree.h"

namespace {

struct Outcome {
    int code = -1;    // exit code, or -1 when a signal ended it
    int signal = 0;   // the signal that ended it
    std::string err;  // standard error
};

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The binary as the shell starts it.
const std::string kKelvane = "'" + viewerBinary() + "'";

// A shell command line (redirections and limits included) run in workDir,
// with its standard error kept.
Outcome shellRun(const TempTree& tree, const std::string& workDir, const std::string& command) {
    const std::string errFile = tree.path("stderr.txt");
    const std::string line = "cd '" + workDir + "' && { " + command + " ; } 2>'" + errFile + "'; echo $?";
    Outcome outcome;
    outcome.code = std::stoi(commandOutput(line));
    outcome.err = fileText(errFile);
    return outcome;
}

// The binary started directly with the given standard output, waited for
// after `whileRunning` ran on its pid.
Outcome directRun(const TempTree& tree, const std::vector<std::string>& args, int stdoutFd,
                  const std::function<void(pid_t)>& whileRunning = nullptr) {
    const std::string errFile = tree.path("stderr-direct.txt");
    const int errFd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ChildLaunch launch;
    launch.program = viewerBinary();
    launch.argv = {"kelvane"};
    launch.argv.insert(launch.argv.end(), args.begin(), args.end());
    launch.stdoutFd = stdoutFd;
    launch.stderrFd = errFd;
    const pid_t pid = launchChild(launch);
    ::close(errFd);
    Outcome outcome;
    if (pid < 0) return outcome;
    if (whileRunning) whileRunning(pid);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) outcome.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    outcome.err = fileText(errFile);
    return outcome;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(SummaryExitTest, AFailureToDoTheJobIsNeverExitZero) {
    TempTree tree;
    const std::string root = tree.mkdir("root");
    tree.folders("root", 30);
    tree.file("root/d0/f", 100);
    // Working folders whose Path.cfg names a missing folder and a file.
    tree.mkdir("missingcfg");
    std::ofstream(tree.path("missingcfg/Path.cfg")) << tree.path("nowhere/") << "\n";
    tree.mkdir("filecfg");
    std::ofstream(tree.path("filecfg/Path.cfg")) << tree.path("root/d0/f") << "\n";
    struct Case {
        std::string workDir, command;
        int code;
        const char* said;  // part of standard error
    };
    const Case cases[] = {
        {tree.path("missingcfg"), kKelvane + " --summary >/dev/null", 2, "the root from Path.cfg"},
        {tree.path("filecfg"), kKelvane + " --summary >/dev/null", 2, "the root from Path.cfg"},
        {root, kKelvane + " --help >/dev/full", 1, "cannot write to standard output: No space left"},
        {root, kKelvane + " --version >&-", 1, "cannot write to standard output: Bad file descriptor"},
        {root, kKelvane + " --summary . >/dev/full", 1, "cannot write the summary: No space left"},
        {root, kKelvane + " --summary . >&-", 1, "cannot write the summary: Bad file descriptor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const Outcome outcome = shellRun(tree, c.workDir, c.command);
        EXPECT_EQ(outcome.code, c.code) << outcome.err;
        EXPECT_TRUE(contains(outcome.err, c.said)) << outcome.err;
    }
}

// Four descriptors: the standard three and the root's, so no folder can be
// opened for reading: the summary says so and fails, and so does a saved
// scan's writing (its file would mark every folder unreadable). Whatever
// else the test runner left open (a build tool's job pipes) is closed
// first, or the program could not even load its libraries.
TEST(SummaryExitTest, NoDescriptorLeftForAFolderIsAFailure) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's runtime needs descriptors of its own";
#endif
    TempTree tree;
    const std::string root = tree.mkdir("root");
    tree.folders("root", 30);
    const std::string saved = tree.path("saved.json");
    const std::vector<std::string> commands[] = {{"--summary", "."}, {"-o", saved, "."}};
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args.front());
        const std::string errFile = tree.path("stderr-fds.txt");
        const int errFd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ChildLaunch launch;
        launch.program = viewerBinary();
        launch.argv = {"kelvane"};
        launch.argv.insert(launch.argv.end(), args.begin(), args.end());
        launch.workDir = root;
        launch.stderrFd = errFd;
        launch.beforeExec = [] {
            for (int fd = 3; fd < 1024; ++fd) ::close(fd);
            const rlimit four{4, 4};
            return ::setrlimit(RLIMIT_NOFILE, &four) == 0;
        };
        const pid_t pid = launchChild(launch);
        ::close(errFd);
        ASSERT_GT(pid, 0);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const std::string err = fileText(errFile);
        ASSERT_TRUE(WIFEXITED(status)) << err;
        EXPECT_EQ(WEXITSTATUS(status), 1) << err;
        EXPECT_TRUE(contains(err, "not read: Too many open files")) << err;
    }
}

// A reader that has gone before the summary is written: EPIPE, said, exit 1
// rather than death by SIGPIPE.
TEST(SummaryExitTest, ABrokenPipeEndsWithOneAndAReason) {
    TempTree tree;
    tree.folders("", 3);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[0]);
    const Outcome outcome = directRun(tree, {"--summary", tree.root()}, ends[1]);
    ::close(ends[1]);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_TRUE(contains(outcome.err, "cannot write the summary: Broken pipe")) << outcome.err;
}

// A quit signal while the tree is read stops the scan in order and ends
// with 128 plus the signal, as a shell reports a program the signal ended,
// with a line that says so; nothing goes to standard output, and a saved
// scan's file is not written.
TEST(SummaryExitTest, AQuitSignalDuringTheScanStopsItAndSaysSo) {
    struct stat info;
    if (::stat("/usr/", &info) != 0) GTEST_SKIP() << "no /usr to scan for long enough";
    TempTree tree;
    const std::string saved = tree.path("saved.json");
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    const Case cases[] = {{{"--summary", "/usr/"}, "stopped before the tree was read"},
                          {{"-o", saved, "/usr/"}, "the scan was stopped"}};
    for (const Case& c : cases) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(c.args.front() + " " + std::to_string(signal));
            const std::string outFile = tree.path("out.txt");
            const int outFd = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            bool signalled = false;
            const Outcome outcome = directRun(tree, c.args, outFd, [&](pid_t pid) {
                // The workers name themselves once the handlers are in place.
                const time_t limit = std::time(nullptr) + 60;
                while (!hasThreadNamed(pid, "kelvane-scan") && std::time(nullptr) < limit) ::sched_yield();
                signalled = ::kill(pid, signal) == 0;
            });
            ::close(outFd);
            ASSERT_TRUE(signalled);
            if (outcome.code == 0) GTEST_SKIP() << "the scan of /usr ended before the signal";
            EXPECT_EQ(outcome.code, 128 + signal) << outcome.err;
            EXPECT_TRUE(contains(outcome.err, c.said)) << outcome.err;
            EXPECT_EQ(fileText(outFile), "");
            EXPECT_NE(::stat(saved.c_str(), &info), 0);
        }
    }
}

// A quit signal at start-up, before any window or scan: the program reads a
// saved scan from standard input (`-f -`), so the test knows when it has
// begun (the first half of the file has left the pipe), sends the signal
// while the program waits for the rest, then gives it the rest. Every mode
// ends as its quit says: --summary and -o with 128 plus the signal and
// nothing printed or written, a screenshot with 1 and no picture, the viewer
// with 0 before it shows a window (there is no display, which would
// otherwise be a failure). A signal that ended the process itself fails.
TEST(SummaryExitTest, AQuitSignalAtStartUpEndsEachModeAsItsQuitSays) {
    TempTree tree;
    const std::string saved = tree.path("written.json");
    const std::string png = tree.path("shot.png");
    const std::string head = "[1,2,{\"timestamp\":1800000000},[{\"name\":\"/saved-root\",\"asize\":100},\n";
    const std::string rest = "{\"name\":\"top.txt\",\"asize\":1000}]]\n";
    struct Case {
        std::vector<std::string> args;  // after "-f -"
        int code;                       // with the signal's number added when `plusSignal`
        bool plusSignal;
        const char* said;  // part of standard error
    };
    const Case cases[] = {
        {{"--summary"}, 128, true, "stopped while it was read"},
        {{"-o", saved}, 128, true, "nothing written"},
        {{"--screenshot", png, "--frames", "1000000"}, 1, false, "stopped before the screenshot"},
        {{"--no-settings"}, 0, false, ""},
    };
    for (const Case& c : cases) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(c.args.front() + " " + std::to_string(signal));
            int input[2];
            ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
            const std::string outFile = tree.path("out.txt");
            const std::string errFile = tree.path("err.txt");
            const int outFd = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const int errFd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ChildLaunch launch;
            launch.program = viewerBinary();
            launch.argv = {"kelvane", "-f", "-"};
            launch.argv.insert(launch.argv.end(), c.args.begin(), c.args.end());
            launch.stdoutFd = outFd;
            launch.stderrFd = errFd;
            launch.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
            launch.setEnv = {{"HOME", tree.root()}, {"XDG_CONFIG_HOME", tree.root()}};
            const int readEnd = input[0];
            launch.beforeExec = [readEnd] { return ::dup2(readEnd, STDIN_FILENO) == STDIN_FILENO; };
            const pid_t pid = launchChild(launch);
            ::close(input[0]);
            ::close(outFd);
            ::close(errFd);
            ASSERT_GT(pid, 0);
            ASSERT_EQ(::write(input[1], head.data(), head.size()), ssize_t(head.size()));
            // Read by the program: its options are parsed and its own
            // start-up done, no window made yet.
            const time_t limit = std::time(nullptr) + 60;
            int unread = int(head.size());
            while (::ioctl(input[1], FIONREAD, &unread) == 0 && unread > 0 && std::time(nullptr) < limit) {
                const timespec step{0, 1000000};
                ::nanosleep(&step, nullptr);
            }
            EXPECT_EQ(unread, 0);
            EXPECT_EQ(::kill(pid, signal), 0);
            EXPECT_EQ(::write(input[1], rest.data(), rest.size()), ssize_t(rest.size()));
            ::close(input[1]);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            const std::string err = fileText(errFile);
            ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": " << err;
            EXPECT_EQ(WEXITSTATUS(status), c.code + (c.plusSignal ? signal : 0)) << err;
            EXPECT_TRUE(contains(err, c.said)) << err;
            EXPECT_EQ(fileText(outFile), "");
            struct stat info;
            EXPECT_NE(::stat(saved.c_str(), &info), 0);
            EXPECT_NE(::stat(png.c_str(), &info), 0);
        }
    }
}
