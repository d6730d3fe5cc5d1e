// The quit benchmark with real input; see QuitKeys.h.
#include "QuitKeys.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

// Times how fast a viewer process ends when asked to quit in the middle of long reading. Once the
// big folder tree exists, a private X server is started, and one connection to it serves the whole
// benchmark. Each run starts a fresh viewer, watches its window title, descriptors and threads
// from outside until the wanted moment, notes its processor time, sends the quit and polls for its
// exit. The sorted times and the exit codes seen then make one table row for each moment and way
// to quit.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// How long the benchmark waits for the viewer to reach a moment before it
// gives that run up: a first frame over /usr on a loaded machine is seconds.
const int kReachTimeoutMs = 120000;
// Between looks at the viewer's state (title, descriptors, threads), and at
// whether it has ended: small next to the 300 ms a quit may take.
const long kPollNs = 1000000;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ns must stay below one second, since nanosleep refuses a larger nanosecond field. A signal can
// cut the sleep short, which does no harm in the polling loops that call this.
void pause(long ns) {
    timespec step{0, ns};
    nanosleep(&step, nullptr);
}

// The condition is tested before the clock, so it runs at least once, and one that has just come
// true counts even past the deadline. Callers also use it to carry a result out through a captured
// variable.
bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    const Clock::time_point start = Clock::now();
    while (!condition()) {
        if (msSince(start) > timeoutMs) return false;
        pause(kPollNs);
    }
    return true;
}

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// A private X server: the first free display number from 300 on.
struct Xvfb {
    pid_t pid = -1;
    std::string display;

    bool start() {
        // The process id spreads benchmarks running at once over different starting numbers: id
        // 1234 gives 1234 % 200 = 34, so the search starts at 334. It goes up to 559 and does not
        // wrap round.
        for (int n = 300 + int(getpid() % 200); n < 560; ++n) {
            const std::string number = std::to_string(n);
            if (exists("/tmp/.X" + number + "-lock") || exists("/tmp/.X11-unix/X" + number)) continue;
            display = ":" + number;
            const char* argv[] = {"Xvfb", display.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr};
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
            posix_spawn_file_actions_destroy(&actions);
            if (spawned != 0) return false;
            // The wait ends when the server's socket appears or the server has exited, so a failed
            // start need not use up the ten seconds. The socket is then looked for once more to
            // tell the two apart.
            if (waitFor([&] { return exists("/tmp/.X11-unix/X" + number) || waitpid(pid, nullptr, WNOHANG) == pid; },
                        10000) &&
                exists("/tmp/.X11-unix/X" + number))
                return true;
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        return false;
    }
    ~Xvfb() {
        // pid is -1 until a server has been spawned, and kill with -1 would signal every process
        // this user may signal.
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

// Gives the raw bytes of _NET_WM_NAME, or an empty string when the window has no such property or
// is already gone, so that prefix tests on it simply fail.
std::string windowTitle(Display* display, Window window) {
    XTextProperty property;
    std::string title;
    if (XGetTextProperty(display, window, &property, XInternAtom(display, "_NET_WM_NAME", False)) && property.value) {
        title.assign(reinterpret_cast<const char*>(property.value), property.nitems);
        XFree(property.value);
    }
    return title;
}

// Looks only at the root's direct children. That is enough here because no window manager is
// started on the private server that could put the viewer's window inside a frame. Returns 0 while
// no mapped window has the title.
Window findViewerWindow(Display* display) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attrs;
        if (XGetWindowAttributes(display, children[i], &attrs) && attrs.map_state == IsViewable &&
            windowTitle(display, children[i]).rfind("Kelvane", 0) == 0)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

// Whether the process holds a descriptor on `path` (a folder it is reading).
bool holdsOpen(pid_t pid, const std::string& path) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = opendir(fds.c_str());
    if (!dir) return false;
    bool found = false;
    while (const dirent* fd = readdir(dir)) {
        char target[4096];
        const ssize_t n = readlink((fds + "/" + fd->d_name).c_str(), target, sizeof target - 1);
        // readlink adds no terminating zero, so its length goes into the comparison. The match is
        // on the whole string: path must be absolute, free of symbolic links and without a
        // trailing slash, as the kernel reports it. The entries "." and ".." are no links and give
        // n = -1.
        if (n > 0 && path.compare(0, std::string::npos, target, size_t(n)) == 0) found = true;
    }
    closedir(dir);
    return found;
}

bool hasThread(pid_t pid, const char* name) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return false;
    // The kernel ends the name in comm with a newline, so including it here makes the comparison
    // match the whole name and not a prefix. Linux keeps at most 15 characters of a thread name,
    // which a longer wanted name could never equal.
    const std::string wanted = std::string(name) + "\n";
    bool found = false;
    while (const dirent* task = readdir(dir)) {
        if (task->d_name[0] == '.') continue;
        FILE* comm = std::fopen((tasks + "/" + task->d_name + "/comm").c_str(), "r");
        if (!comm) continue;
        char line[32] = {};
        found = found || (std::fgets(line, sizeof line, comm) && wanted == line);
        std::fclose(comm);
    }
    closedir(dir);
    return found;
}

pid_t startViewer(const std::string& viewer, const std::vector<std::string>& args, const std::string& display,
                  const std::string& home) {
    std::vector<std::string> env = {"DISPLAY=" + display, "HOME=" + home, "XDG_CONFIG_HOME=" + home};
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // Inherited values of the three variables are dropped, so that the viewer finds just one
        // of each, the benchmark's own.
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0)
            env.push_back(entry);
    }
    std::vector<char*> envp, argv;
    // envp and argv point into the strings of env and all, so neither vector may grow or go away
    // before the spawn.
    for (std::string& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    std::vector<std::string> all = {viewer};
    all.insert(all.end(), args.begin(), args.end());
    for (std::string& a : all) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, viewer.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// The processor time the process's threads have had so far, in ms (their
// schedstat): read when the quit is sent, so that the process's whole time
// at its end less this is what the quit cost it, whatever the load.
double cpuMsSoFar(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return 0;
    double ms = 0;
    while (const dirent* task = readdir(dir)) {
        if (task->d_name[0] == '.') continue;
        FILE* stat = std::fopen((tasks + "/" + task->d_name + "/schedstat").c_str(), "r");
        if (!stat) continue;
        unsigned long long ns = 0;
        // The first number in schedstat is the thread's time on the processor in nanoseconds:
        // 2500000 adds 2.5 ms.
        if (std::fscanf(stat, "%llu", &ns) == 1) ms += double(ns) / 1e6;
        std::fclose(stat);
    }
    closedir(dir);
    return ms;
}

// A new way needs a case in wayName and in sendQuit, and a place in the list that benchQuitKeys
// loops over.
enum class Way {
    Esc,
    CtrlQ,
    Close,
    Term
};
const char* wayName(Way way) {
    switch (way) {
    case Way::Esc: return "Esc";
    case Way::CtrlQ: return "Ctrl+Q";
    case Way::Close: return "window close";
    case Way::Term: return "SIGTERM";
    }
    return "";
}

// Sends the quit; the clock starts when the server has it (or the signal is
// sent).
Clock::time_point sendQuit(Display* display, Window window, pid_t pid, Way way) {
    // XTest keys go to whichever window has the focus, and there is no window manager to give it
    // to the viewer. The sync completes this before the clock is read, so it is not part of the
    // measured time.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    const Clock::time_point start = Clock::now();
    const auto key = [display](KeySym sym, bool down) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down ? True : False, 0);
    };
    switch (way) {
    case Way::Esc:
        key(XK_Escape, true);
        key(XK_Escape, false);
        break;
    case Way::CtrlQ:
        // Control is held around the q and released last. The server outlives this viewer, so a
        // key left down would still be down for the next run.
        key(XK_Control_L, true);
        key(XK_q, true);
        key(XK_q, false);
        key(XK_Control_L, false);
        break;
    case Way::Close: {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the message to the client that created the
        // window, as a window manager's close request would arrive.
        XSendEvent(display, window, False, NoEventMask, &event);
        break;
    }
    case Way::Term: kill(pid, SIGTERM); break;
    }
    // Xlib buffers requests, and the caller next polls the process without touching the display,
    // so unsent key events could otherwise stay in the buffer.
    XSync(display, False);
    return start;
}

// The million empty files of BIG/x/y/z/big, made once: a stamp beside the
// folder says they are all there.
const int kBigFolderEntries = 1000000;

// An interrupted run can be taken up again: existing folders are accepted and existing files are
// just opened. The parent of big must exist, as mkdir makes one level at a time. Once the stamp is
// there the files are not counted again.
bool makeBigTree(const std::string& big) {
    const std::string folder = big + "/x/y/z/big";
    const std::string stamp = big + "/x/y/z/big.stamp";
    if (exists(stamp)) return true;
    std::string path;
    for (const char* part : {"", "/x", "/x/y", "/x/y/z", "/x/y/z/big"}) {
        path = big + part;
        if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    bool made = true;
    for (int i = 0; i < kBigFolderEntries && made; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%07d", i);
        const int fd = openat(dir, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        made = fd >= 0;
        if (made) close(fd);
    }
    close(dir);
    if (!made) return false;
    // The stamp comes last, so that a run stopped half-way leaves none and the next one goes
    // through all the names again.
    const int fd = open(stamp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// Windows come and go while they are looked at: an error about one that is
// gone is no failure.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

struct Moment {
    const char* name;
    std::vector<std::string> args;
    // Polled from outside, so it must be quick and free of side effects; the viewer keeps running
    // between a true answer and the quit.
    std::function<bool(Display*, Window, pid_t)> reached;
};

}  // namespace

int benchQuitKeys(const std::string& viewer, const std::string& large, const std::string& big, int reps) {
    // "/data/big/" becomes "/data/big", since holdsOpen compares whole paths and a doubled slash
    // would never match. A lone "/" stays.
    const std::string bigRoot = big.size() > 1 && big.back() == '/' ? big.substr(0, big.size() - 1) : big;
    if (!makeBigTree(bigRoot)) {
        std::fprintf(stderr, "kelvane_bench: cannot make the million entries under %s\n", bigRoot.c_str());
        return 1;
    }
    Xvfb xvfb;
    if (!xvfb.start()) {
        std::fputs("kelvane_bench: no Xvfb could be started\n", stderr);
        return 1;
    }
    Display* display = nullptr;
    waitFor([&] { return (display = XOpenDisplay(xvfb.display.c_str())) != nullptr; }, 10000);
    if (!display) {
        std::fputs("kelvane_bench: cannot connect to the Xvfb\n", stderr);
        return 1;
    }
    // Xlib's default handler would end the whole benchmark on the first error about a vanished
    // window.
    XSetErrorHandler(ignoreXError);
    char homeTemplate[] = "/tmp/kelvane-bench-home-XXXXXX";
    // mkdtemp writes the name of the new folder into homeTemplate. All runs share it as their
    // home, in place of the user's own.
    const std::string home = mkdtemp(homeTemplate) ? homeTemplate : "/tmp";
    const std::string bigFolder = bigRoot + "/x/y/z/big";
    const auto reading = [](Display* d, Window w, pid_t) {
        return windowTitle(d, w).rfind("Kelvane - reading:", 0) == 0;
    };
    const Moment moments[] = {
        {"first --draw-all frame", {"--no-settings", "--draw-all", large}, reading},
        {"a frame listing a million entries",
         {"--no-settings", "--draw-all", big},
         [&](Display* d, Window w, pid_t pid) { return reading(d, w, pid) && holdsOpen(pid, bigFolder); }},
        {"the scan's worker in a million entries",
         {"--no-settings", big},
         [&](Display*, Window, pid_t pid) { return hasThread(pid, "kelvane-scan") && holdsOpen(pid, bigFolder); }},
    };
    int failures = 0;
    for (const Moment& moment : moments) {
        for (const Way way : {Way::Esc, Way::CtrlQ, Way::Close, Way::Term}) {
            std::vector<double> ms, cpuMs;
            std::set<int> codes;
            for (int rep = 0; rep < reps; ++rep) {
                const pid_t pid = startViewer(viewer, moment.args, xvfb.display, home);
                if (pid < 0) return 1;
                Window window = 0;
                // The window comes first because the moment's test needs it. Each wait has its own
                // limit, so a run may take up to 240 s before it is given up.
                const bool there =
                    waitFor([&] { return (window = findViewerWindow(display)) != 0; }, kReachTimeoutMs) &&
                    waitFor([&] { return moment.reached(display, window, pid); }, kReachTimeoutMs);
                if (!there) {
                    std::fprintf(stderr, "kelvane_bench: %s: moment not reached\n", moment.name);
                    kill(pid, SIGKILL);
                    waitpid(pid, nullptr, 0);
                    ++failures;
                    continue;
                }
                // Has to be read before the quit is sent, or part of the quit's own work would be
                // subtracted from its cost.
                const double cpuBefore = cpuMsSoFar(pid);
                const Clock::time_point start = sendQuit(display, window, pid, way);
                int status = 0;
                // wait4 fills this in as it reaps the viewer. Polling every quarter of a
                // millisecond bounds how finely the end can be timed.
                struct rusage usage;
                while (wait4(pid, &status, WNOHANG, &usage) != pid) pause(kPollNs / 4);
                ms.push_back(msSince(start));
                const double cpuAll = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
                // The two figures come from different kernel counters, so a tiny difference could
                // come out below zero.
                cpuMs.push_back(std::max(0.0, cpuAll - cpuBefore));
                // A death by signal is shown the way a shell does: SIGTERM, number 15, gives 143.
                codes.insert(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
                // The next run must not find this one's window.
                waitFor([&] { return findViewerWindow(display) == 0; }, 10000);
            }
            // No run reached the moment, so there is no row, and front() and back() below need at
            // least one value.
            if (ms.empty()) continue;
            std::sort(ms.begin(), ms.end());
            std::string exits;
            for (const int code : codes) exits += (exits.empty() ? "" : ", ") + std::to_string(code);
            std::sort(cpuMs.begin(), cpuMs.end());
            // The two lists are sorted separately, so figures in one row may come from different
            // runs. With an even count the median is the upper of the middle two: index 2 of 4.
            std::printf("| quitkeys | %s | %s | %.0f / %.0f / %.0f ms | CPU %.0f / %.0f / %.0f ms | exit %s |\n",
                        moment.name, wayName(way), ms.front(), ms[ms.size() / 2], ms.back(), cpuMs.front(),
                        cpuMs[cpuMs.size() / 2], cpuMs.back(), exits.c_str());
            std::fflush(stdout);
        }
    }
    XCloseDisplay(display);
    return failures ? 1 : 0;
}
