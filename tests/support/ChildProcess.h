// ChildProcess: starts a program in a child process the way the tests need
// it: its own working folder, environment and standard streams, and an
// optional step in the child before the program runs (giving up privileges).
// The viewer runs (ViewerProcess), the end-to-end harness and the private X
// server all start their programs through it; runInChild runs a piece of the
// test itself in a child (one that gives up privileges the test keeps).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Exit codes of a child that never became the program.
constexpr int kChildSetupFailed = 125;  // the beforeExec step said no
constexpr int kChildNoWorkDir = 126;    // chdir to workDir failed
constexpr int kChildExecFailed = 127;   // the program could not be executed

struct ChildLaunch {
    std::vector<std::string> argv;  // argv[0] included
    std::string program;            // path; or a name searched in PATH when searchPath
    bool searchPath = false;
    int programFd = -1;                                       // when >= 0, executed through this descriptor instead
    std::string workDir;                                      // empty: the parent's
    std::vector<std::pair<std::string, std::string>> setEnv;  // replace or add; the last of a name wins
    std::vector<std::string> unsetEnv;                        // remove
    int stdoutFd = -1, stderrFd = -1;                         // -1: /dev/null; standard input is always /dev/null
    // Runs in the child after the streams are in place and before chdir; it
    // must not allocate (the parent may have had other threads). False ends
    // the child with kChildSetupFailed.
    std::function<bool()> beforeExec;
};

// The child's pid, or -1 when fork failed. Everything the child needs is
// prepared before the fork, so the child itself only redirects, changes
// folder and executes.
pid_t launchChild(const ChildLaunch& launch);

// Runs body in a forked child that ends with body's result as its exit code,
// and waits for it. The exit code, or -1 when the fork failed or the child
// did not exit normally (a signal, a crash).
int runInChild(const std::function<int()>& body);

// The standard output of a shell command (`sh -c`), or "" when it could not
// run: for comparing with the system's own tools (du, find).
std::string commandOutput(const std::string& command);

// Whether a thread of the process carries this name (its /proc comm, at
// most 15 bytes): how tests see that the scan's workers are running.
bool hasThreadNamed(pid_t pid, const char* name);
