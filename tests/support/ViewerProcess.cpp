// Child-process runs of the viewer binary with a time limit.
#include "support/ViewerProcess.h"
#include "support/BuildPaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "support/ChildProcess.h"

namespace {

// Rewinds first, because the offset stands wherever the last write through this open file left it.
// A read error ends the loop like the end of the file, and what was read so far is returned.
std::string readAll(int fd) {
    std::string text;
    char buf[4096];
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    return text;
}

// Tries the entry as a file or link first; unlinkat without AT_REMOVEDIR refuses a folder, which
// is then opened, emptied by recursion and removed. O_NOFOLLOW keeps the walk from entering a
// link's target. Names are relative to the parent's descriptor, so the depth of the tree never
// makes a path too long.
void removeAt(int parent, const char* name) {
    if (::unlinkat(parent, name, 0) == 0) return;
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    ::fchmod(fd, 0700);
    // On success the stream owns fd and closedir closes it; only when fdopendir fails must fd be
    // closed by hand.
    if (DIR* dir = ::fdopendir(fd)) {
        // The names are gathered before anything is removed, since readdir need not give a steady
        // listing of a folder that changes under it.
        std::vector<std::string> names;
        while (const dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        }
        for (const std::string& n : names) removeAt(::dirfd(dir), n.c_str());
        ::closedir(dir);
    } else {
        ::close(fd);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

}  // namespace

bool dropFilePermissionOverride() {
    if (::geteuid() != 0) return true;  // an ordinary user already is bound
    // Out of the bounding set, so an executed program does not get them back...
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) return false;
    }
    // ...and out of this process's own sets.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the interface passes 64 capability bits as two 32-bit halves, hence two
    // elements. Both capabilities here have numbers below 32, so only data[0] needs changing.
    __user_cap_data_struct data[2] = {};
    // Reads the present sets first, so that capset below takes away these two bits and leaves the
    // other capabilities as they were.
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    const uint32_t mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    data[0].effective &= ~mask;
    data[0].permitted &= ~mask;
    data[0].inheritable &= ~mask;
    return ::syscall(SYS_capset, &header, data) == 0;
}

bool ViewerResult::sanitizerReported() const {
    return output.find("ERROR: AddressSanitizer") != std::string::npos ||
           output.find("ERROR: LeakSanitizer") != std::string::npos ||
           output.find("runtime error:") != std::string::npos;
}

bool ViewerResult::endedWith(int code) const {
    // The flags are needed beside the code: a run killed at the limit keeps signal 0 and exitCode
    // -1, and a run whose status was lost can still show exitCode 0 with started false.
    return started && !timedOut && signal == 0 && exitCode == code && !sanitizerReported();
}

std::string ViewerResult::describe() const {
    // The order matters: a timed-out run has no signal or exit code recorded, so it has to be
    // recognised before those are looked at.
    std::string text = !started   ? "did not start"
                       : timedOut ? "hung: killed at the time limit"
                       : signal   ? "killed by signal " + std::to_string(signal)
                                  : "exit code " + std::to_string(exitCode);
    text += " after " + std::to_string(seconds) + " s";
    if (sanitizerReported()) text += ", sanitizer report";
    // Keeps the last 6000 bytes: of 7000 bytes of output the first 1000 are dropped. The sanitizer
    // check above searches the whole output, so a report outside the tail is still mentioned.
    const size_t keep = 6000;
    text += "\n--- output" + std::string(output.size() > keep ? " (tail)" : "") + " ---\n";
    text += output.size() > keep ? output.substr(output.size() - keep) : output;
    return text;
}

// Starts the child, polls until it ends or the limit passes, then collects its output and removes
// the scratch folder. A failed launch takes the same way out, with started left false.
ViewerResult runViewer(const ViewerRun& run) {
    ViewerResult result;
    char scratchName[] = "/tmp/kelvane-run-XXXXXX";
    if (!::mkdtemp(scratchName)) return result;
    const std::string scratch = std::string(scratchName) + "/";

    // Opened here, so a child bound by permission bits can still run it.
    const int binary = ::open(viewerBinary().c_str(), O_RDONLY | O_CLOEXEC);
    const std::string outputPath = scratch + "output";
    // A file rather than a pipe: nothing reads while the child runs, and a full pipe would block
    // it. O_RDWR lets readAll use the same descriptor afterwards.
    const int output = ::open(outputPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ChildLaunch launch;
    launch.argv = run.args;
    launch.argv.insert(launch.argv.begin(), "kelvane");
    launch.programFd = binary;
    launch.workDir = run.workDir;
    // Every frame of a test run is checked for GL state left behind (a
    // fault ends the run with 1); a test's own env comes after and may say 0.
    launch.setEnv = {{"KELVANE_GL_CHECKS", "1"}};
    launch.setEnv.insert(launch.setEnv.end(), run.env.begin(), run.env.end());
    launch.setEnv.emplace_back("SDL_VIDEODRIVER", "offscreen");
    launch.stdoutFd = output;
    launch.stderrFd = output;
    // Handed over, not called: calling it here would strip the capabilities from the test process
    // itself.
    if (run.unprivileged) launch.beforeExec = dropFilePermissionOverride;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = binary >= 0 && output >= 0 ? launchChild(launch) : -1;
    if (pid > 0) {
        result.started = true;
        const auto limit = start + std::chrono::seconds(run.timeoutSeconds);
        int status = 0;
        for (;;) {
            struct rusage usage {};
            // wait4 gives this one child's resource usage along with its status. With WNOHANG it
            // returns 0 while the child still runs.
            const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
            if (done == pid) {
                result.peakResidentKb = usage.ru_maxrss;
                break;
            }
            if (done < 0) {
                // No status was obtained, and the untouched 0 would read below as a normal exit
                // with code 0; clearing started keeps endedWith(0) from accepting it.
                result.started = false;
                break;
            }
            // Checked after the wait, so a child that finished during the last sleep counts as
            // finished, even if the limit has just passed.
            if (std::chrono::steady_clock::now() > limit) {
                result.timedOut = true;
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!result.timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        if (!result.timedOut && WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        if (result.exitCode >= kChildSetupFailed) result.started = false;  // could not become the viewer
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (output >= 0) {
        // Must come before removeDeepTree, which also deletes the output file's name.
        result.output = readAll(output);
        ::close(output);
    }
    if (binary >= 0) ::close(binary);
    removeDeepTree(scratch);
    return result;
}

ViewerRun screenshotRun(const std::string& root, const std::string& shotPath, int frames, const std::string& workDir,
                        const std::string& dataDir) {
    ViewerRun run;
    run.args = {"--screenshot", shotPath, "--frames", std::to_string(frames)};
    // An empty root adds no folder argument at all, rather than an empty one.
    if (!root.empty()) run.args.push_back(root);
    run.workDir = workDir;
    run.env.emplace_back("KELVANE_DATA_DIR", dataDir);
    return run;
}

bool isPngFile(const std::string& path) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char head[8] = {0};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // A file shorter than 8 bytes fails on the count, before its contents are compared.
    return got == sizeof head && std::memcmp(head, kSignature, sizeof head) == 0;
}

void removeDeepTree(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    // "/tmp/a/" becomes parent "/tmp" and name "a"; "/a" gives "/" and "a"; a bare "a" is looked
    // up in ".". The parent is opened by path, so only the tree below it may be too deep for one.
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : trimmed.substr(0, slash);
    const std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    removeAt(fd, name.c_str());
    ::close(fd);
}
