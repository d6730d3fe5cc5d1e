// ViewerProcess: runs the real kelvane binary as a child process, the way a
// user starts it, with a time limit, an optional unprivileged user, and its
// output captured. Hostile-input tests use it to show that a tree or a data
// file neither crashes nor hangs the viewer, and to read its exit code.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ViewerRun {
    std::vector<std::string> args;                         // after the program name
    std::string workDir;                                   // the child's working folder
    std::vector<std::pair<std::string, std::string>> env;  // set in the child
    int timeoutSeconds = 180;                              // the child is killed after this
    bool unprivileged = false;                             // without the right to override file permissions
};

struct ViewerResult {
    bool started = false;     // the child ran (false: fork or exec failed)
    bool timedOut = false;    // killed at the time limit
    int exitCode = -1;        // when it exited
    int signal = 0;           // when a signal ended it
    std::string output;       // stdout and stderr together
    double seconds = 0;       // wall time
    long peakResidentKb = 0;  // the child's largest resident size, KiB (0 when killed)

    // True when it exited with `code` by itself and no sanitizer spoke.
    bool endedWith(int code) const;
    // A sanitizer report in the output (address, leak or undefined behaviour).
    bool sanitizerReported() const;
    // One line for test failures, with the output's tail.
    std::string describe() const;
};

ViewerResult runViewer(const ViewerRun& run);

// Takes from this process (and what it executes) the capabilities that let
// root read, write and search whatever it likes, so permission bits decide
// as they do for an ordinary user. Stands in for switching to an unprivileged
// user, who might not reach the build, the checkout's data files or the
// sanitizer's suppression file (a clone under /root, say); the tests' own
// files are root's, so their permission bits are what counts.
// True when the process is now bound by permission bits.
bool dropFilePermissionOverride();

// A screenshot run: --screenshot shotPath --frames frames root.
ViewerRun screenshotRun(const std::string& root, const std::string& shotPath, int frames, const std::string& workDir,
                        const std::string& dataDir);

// Whether the file starts with the PNG signature.
bool isPngFile(const std::string& path);

// Removes a tree that may be deeper than the system's path limit, working
// through folder descriptors; links are removed, never followed.
void removeDeepTree(const std::string& path);
