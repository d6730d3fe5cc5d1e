// Kelvane's benchmarks, each measured side by side with its floor in the same
// run, alternating the two so that both see the same machine load:
//
//   kelvane_bench world ROOT [REPS]
//       Builds every room of the tree as the first frame does (listing and
//       layout, no GL) against `find ROOT -printf '%s\n'`.
//   kelvane_bench startup KELVANE ROOT EMPTY [REPS]
//       The whole program to its first finished frame, reading the whole
//       tree (--draw-all)
//       (`KELVANE --draw-all --screenshot F --frames 1 ROOT`) against the same find;
//       and the peak resident memory of that run over one on EMPTY.
//   kelvane_bench quit KELVANE ROOT [REPS]
//       How soon a SIGTERM half-way into the first frame
//       (`KELVANE --screenshot F --frames 1 ROOT`) ends the program, against
//       the rest of that frame, which it would otherwise have waited for.
//   kelvane_bench quitkeys KELVANE LARGE BIG [REPS]
//       Esc, Ctrl+Q (real key events), the window's close and SIGTERM
//       while the viewer reads: the first --draw-all frame of LARGE, a frame
//       listing a folder of a million entries, the scan's worker in it; the
//       time from the input to the process's end (bench/QuitKeys.h).
//   kelvane_bench frame ROOT [FRAMES]
//       A steady Scene::drawFrame drawing every room (--draw-all) on a hidden
//       context against one display list holding the same panel and block
//       triangles.
//   kelvane_bench view ROOT SMALL [FRAMES]
//       The default, culled drawFrame at the start view of ROOT against the
//       same of SMALL (a folder with one subfolder), frames alternating; and
//       how many folders the first frame read.
//   kelvane_bench flight ROOT SMALL [FRAMES]
//       Scripted flights, frame by frame: down through openings to depth 3,
//       along a wall of the biggest room built, an oblique descent; the
//       worst and median frame against SMALL's median on the same kind of path.
//   kelvane_bench pose ROOT FRAMES LEG FRAME [REPS]
//       One pose of that flight (FRAMES a leg, leg and frame counted from
//       0), reached by drawing the flight up to it, then drawn REPS more
//       times (default 20): the median of those. With REPS 0 against REPS N
//       under callgrind (--toggle-collect='*viewFrame*', LP_NUM_THREADS=0)
//       the difference over N is that pose's instructions a frame.
//   kelvane_bench firstframe KELVANE ROOT SMALL [REPS] [OPTION]
//       The whole program to its first frame on ROOT against the same on
//       SMALL: the difference of the medians (OPTION, e.g. --draw-all, is
//       passed to both).
//   kelvane_bench scan ROOT [REPS] [THREADS]
//       The whole-tree scan into the index (TreeScan::run on THREADS
//       threads, default 1) against `find ROOT -printf '%s\n'`; and the
//       index's bytes per entry.
//   kelvane_bench scanview ROOT [FRAMES]
//       The culled start view of ROOT, blocks of frames alternating without
//       and with the viewer's background scan (two workers at lower
//       priority) running, each block of the latter with a fresh scan.
//   kelvane_bench summary KELVANE ROOT [REPS]
//       `KELVANE --summary ROOT` against `du -s --apparent-size ROOT`.
//   kelvane_bench flightframes ROOT SMALL [FRAMES]
//       The scripted flight's frames over ROOT at 640x480 by CPU time: the
//       worst eight, each with the rooms it built, the rooms it saw below a
//       cut floor and the builds it left for later, against SMALL's median.
//   kelvane_bench sizes ROOT SMALL [FRAMES]
//       At 640x480, 1920x1080 and 2560x1440: the steady start view of ROOT
//       against SMALL, SMALL against a fill floor (a clear and one textured
//       quad over the whole window), and the flight over ROOT against SMALL;
//       and the rasterizer's thread count.
//   kelvane_bench sizelayout ROOT SMALL [FRAMES]
//       At 640x480 and 1920x1080: the steady start view of ROOT in the size
//       layout (scan finished, rooms laid out by their totals) against SMALL
//       in the default layout; and the flight over ROOT in the size layout
//       from the scan's start, while its totals arrive and rooms are laid
//       out again, its worst frame against SMALL's median flight frame.
//   kelvane_bench layoutpose ROOT LAYOUT [REPS]
//       ROOT's start view in LAYOUT (size: the scan finished and every
//       built room laid out by its totals; grid: the default layout), once
//       to settle, then REPS more times (default 20) through
//       profiledFrame alone, for callgrind
//       (--toggle-collect='*profiledFrame*', LP_NUM_THREADS=0): the
//       instructions of the steady frame in each layout.
//   kelvane_bench bigroom ROOT SMALL [FRAMES]
//       A room below ROOT's opening (one folder of 100,000 files) coming into
//       view once the scan has finished, in the size layout and in the
//       default one: the frame that builds it and the worst until its cells
//       have landed, against SMALL's steady start view.
//   kelvane_bench idle KELVANE ROOT SMALL [SECONDS] [WARMUP]
//       The viewer at rest in a window on DISPLAY over ROOT and over SMALL,
//       with `sleep SECONDS` beside them: the CPU of each over SECONDS
//       (default 60) after WARMUP seconds (default 30), from /proc.
//
// Every subcommand prints one table row; scripts/run-bench.sh prints the
// header and runs them on the generated trees. Times are medians.
#include <GL/gl.h>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "QuitKeys.h"
#include "app/AppObjects.h"
#include "app/Application.h"
#include "app/RootPath.h"
#include "app/SavedScanFile.h"
#include "folders/DirectoryReader.h"
#include "geometry/Matrix.h"
#include "gl/WindowView.h"
#include "input/DisplayFlags.h"
#include "input/InputDevices.h"
#include "platform/GlWindow.h"
#include "platform/MessagePump.h"
#include "render/Scene.h"
#include "render/SceneColours.h"
#include "scan/TreeIndex.h"
#include "scan/TreeScan.h"
#include "world/Picking.h"
#include "world/Room.h"

extern char** environ;

// Every operator new of the process is counted, so a steady frame can show
// that it allocates nothing.
namespace {
std::atomic<unsigned long> gAllocations{0};
}

void* operator new(size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One measurement: wall seconds, and CPU seconds of all its threads.
struct Timing {
    double wall = 0.0;
    double cpu = 0.0;
};

// CPU seconds of every thread of this process: steadier than wall time when
// other work shares the machine.
double processCpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    if (n == 0) return 0.0;
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

Timing median(const std::vector<Timing>& timings) {
    std::vector<double> wall, cpu;
    for (const Timing& t : timings) {
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
    }
    return Timing{median(wall), median(cpu)};
}

// Runs fn once and times it.
template <typename Fn>
Timing timeIt(Fn fn) {
    const double cpu = processCpuSeconds();
    const Clock::time_point start = Clock::now();
    fn();
    return Timing{secondsSince(start), processCpuSeconds() - cpu};
}

// "| name | what | kelvane | floor | ratio |" with wall and CPU figures.
void printRow(const char* name, const std::string& root, const std::string& what, Timing k, Timing f) {
    std::printf("| %s | %s | %s | %.1f ms (CPU %.1f) | %.1f ms (CPU %.1f) | %.2f x (CPU %.2f x) |\n", name,
                root.c_str(), what.c_str(), k.wall * 1e3, k.cpu * 1e3, f.wall * 1e3, f.cpu * 1e3, k.wall / f.wall,
                k.cpu / f.cpu);
}

std::string folderPath(std::string path) {
    if (path.empty() || path.back() != '/') path.push_back('/');
    return path;
}

// Runs a program with its standard output thrown away (and its standard
// error, when `quiet`: a progress display); its times, and its peak resident
// set in KiB. False when it cannot start or fails.
bool runProgram(const std::vector<std::string>& args, Timing& timing, long& peakKib, bool quiet = false) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    struct rusage usage;
    if (::wait4(pid, &status, 0, &usage) != pid) return false;
    timing.wall = secondsSince(start);
    timing.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    peakKib = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Starts a program with its output thrown away, sends it SIGTERM after
// `delay` seconds and waits for it: the seconds from the signal to its end,
// and its exit code (-1 when a signal ended it).
bool quitProgram(const std::vector<std::string>& args, double delay, double& latency, int& exitCode) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    timespec pause;
    pause.tv_sec = time_t(delay);
    pause.tv_nsec = long((delay - double(pause.tv_sec)) * 1e9);
    while (nanosleep(&pause, &pause) != 0) {}
    const Clock::time_point signalled = Clock::now();
    ::kill(pid, SIGTERM);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    latency = secondsSince(signalled);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

bool timeFind(const std::string& root, Timing& timing) {
    long peak = 0;
    return runProgram({"find", root, "-printf", "%s\\n"}, timing, peak);
}

struct WorldCount {
    size_t rooms = 0;
    size_t entries = 0;  // files and subfolders listed, the root not counted
};

// Builds the child rooms in the order the first frame does: depth first,
// newest portal first.
void buildBelow(Room& room, DirectoryReader& reader, Scene& scene, WorldCount& count) {
    ++count.rooms;
    count.entries += room.files().size() + room.portals().size();
    std::vector<Portal>& portals = room.portals();
    for (auto it = portals.rbegin(); it != portals.rend(); ++it) {
        scene.rooms().buildChild(*it, reader);
        if (it->childRoom()) buildBelow(*it->childRoom(), reader, scene, count);
    }
}

// The whole world without GL: display list and texture names are only
// copied into panels and blocks, never used.
Timing buildWorld(const std::string& root, WorldCount& count) {
    DirectoryReader reader;
    const SurfaceStyle roomStyle{1, 1, 0};
    const SurfaceStyle blockStyle{2, 2, 1};
    RoomTree rooms;
    GlState gl;  // of no context: nothing is drawn
    std::unique_ptr<Scene> scene(new Scene(gl, rooms, kSceneColours, kSceneColourCount, roomStyle, blockStyle));
    const Timing timing = timeIt([&]() {
        std::unique_ptr<Room> rootRoom(new Room(root, reader, Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f)));
        Room* first = scene->rooms().registerRoom(std::move(rootRoom));
        scene->rooms().setStartRoom(first);
        count = WorldCount();
        buildBelow(*first, reader, *scene, count);
    });
    scene.reset();  // the viewer never tears its world down; not timed
    return timing;
}

int benchWorld(const std::string& root, int reps) {
    std::vector<Timing> world, find;
    WorldCount count;
    Timing t;
    if (!timeFind(root, t)) return 1;  // warms the tree
    buildWorld(root, count);
    for (int r = 0; r < reps; ++r) {
        if (!timeFind(root, t)) return 1;
        find.push_back(t);
        world.push_back(buildWorld(root, count));
    }
    printRow("world build", root, std::to_string(count.rooms) + " rooms, " + std::to_string(count.entries) + " entries",
             median(world), median(find));
    return 0;
}

// Moving the scene's frame: every room built (as --draw-all's first frame
// builds them), then the frame moved into the deepest room and back to the
// world's, each move timed. The move walks every room and opening once.
int benchFrameMove(const std::string& root, int reps) {
    DirectoryReader reader;
    RoomTree rooms;
    GlState gl;  // of no context: nothing is drawn
    const auto scene = std::make_unique<Scene>(gl, rooms, kSceneColours, kSceneColourCount, SurfaceStyle{1, 1, 0},
                                               SurfaceStyle{2, 2, 1});
    Room* first = scene->rooms().registerRoom(
        std::make_unique<Room>(root, reader, Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f)));
    scene->rooms().setStartRoom(first);
    WorldCount count;
    buildBelow(*first, reader, *scene, count);
    const Room* deepest = first;
    int deepestLevel = 0;
    for (const Room* r = scene->rooms().firstRoom(); r; r = r->nextRoom()) {
        int level = 0;
        for (const Room* up = r->parent(); up; up = up->parent()) ++level;
        if (level > deepestLevel) {
            deepest = r;
            deepestLevel = level;
        }
    }
    std::vector<Timing> in, out;
    double shift[3];
    for (int r = 0; r < reps; ++r) {
        in.push_back(timeIt([&]() { scene->rooms().moveToFrame(deepest, false, *deepest, shift); }));
        out.push_back(timeIt([&]() { scene->rooms().moveToFrame(nullptr, false, *deepest, shift); }));
    }
    const Timing a = median(in), b = median(out);
    std::printf(
        "| frame move | %s | %zu rooms, deepest at level %d | into it %.2f ms (CPU %.2f) | back %.2f ms (CPU %.2f) |\n",
        root.c_str(), count.rooms, deepestLevel, a.wall * 1e3, a.cpu * 1e3, b.wall * 1e3, b.cpu * 1e3);
    return 0;
}

// Files and folders below root, for the memory figure.
size_t countEntries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    size_t count = 0;
    std::vector<std::string> subfolders;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        ++count;
        if (entry->d_type == DT_DIR) subfolders.push_back(folder + entry->d_name + "/");
    }
    ::closedir(dir);
    for (const std::string& sub : subfolders) count += countEntries(sub);
    return count;
}

int benchStartup(const std::string& kelvane, const std::string& root, const std::string& empty, int reps) {
    const std::string png = "/tmp/kelvane-bench-" + std::to_string(::getpid()) + ".png";
    auto runViewer = [&](const std::string& folder, Timing& timing, long& peak) {
        return runProgram({kelvane, "--draw-all", "--screenshot", png, "--frames", "1", folder}, timing, peak);
    };
    std::vector<Timing> viewer, find, bare;
    long peakTree = 0, peakEmpty = 0, peak = 0;
    Timing t;
    if (!timeFind(root, t)) return 1;
    for (int r = 0; r < reps; ++r) {
        if (!timeFind(root, t)) return 1;
        find.push_back(t);
        if (!runViewer(root, t, peak)) return 1;
        viewer.push_back(t);
        peakTree = std::max(peakTree, peak);
        if (!runViewer(empty, t, peak)) return 1;
        bare.push_back(t);
        peakEmpty = std::max(peakEmpty, peak);
    }
    std::remove(png.c_str());
    char what[96];
    std::snprintf(what, sizeof what, "program start to first frame (on an empty folder: %.0f ms)",
                  median(bare).wall * 1e3);
    printRow("first frame", root, what, median(viewer), median(find));
    const size_t entries = countEntries(root);
    const double perEntry = double(peakTree - peakEmpty) * 1024.0 / double(entries ? entries : 1);
    std::printf("| memory | %s | peak RSS %.1f MiB over %.1f MiB empty, %zu entries | %.0f B/entry | | |\n",
                root.c_str(), peakTree / 1024.0, peakEmpty / 1024.0, entries, perEntry);
    return 0;
}

// The floor's geometry: the panel and block meshes written out vertex by
// vertex as the shared display lists hold them (triangle strips become
// triangles), moved by hand to where the rooms put them.
struct Vertex {
    float s, t, x, y, z;
};

std::vector<Vertex> panelTriangles() {
    std::vector<Vertex> strip, out;
    for (int i = 0; i < 4; ++i) {
        const float y0 = 2.0f * float(i) / 4.0f - 1.0f, y1 = 2.0f * float(i + 1) / 4.0f - 1.0f;
        const float t0 = float(i) / 4.0f, t1 = float(i + 1) / 4.0f;
        strip.clear();
        for (int j = 0; j <= 4; ++j) {
            const float x = 2.0f * float(j) / 4.0f - 1.0f, s = float(j) / 4.0f;
            strip.push_back({s, t1, x, y1, 0.0f});
            strip.push_back({s, t0, x, y0, 0.0f});
        }
        for (size_t k = 2; k < strip.size(); ++k) {
            out.push_back(strip[k - 2]);
            out.push_back(strip[k - 1]);
            out.push_back(strip[k]);
        }
    }
    return out;
}

std::vector<Vertex> blockTriangles() {
    const float p[6][3] = {{0, 1, 0}, {0, -1, 0}, {-0.5f, 0, 0}, {0.5f, 0, 0}, {0, 0, -0.5f}, {0, 0, 0.5f}};
    enum {
        T,
        B,
        W,
        E,
        S,
        N
    };
    const int order[24] = {T, S, W, T, E, S, T, N, E, T, W, N, B, W, S, B, S, E, B, E, N, B, N, W};
    const float corner[3][2] = {{0, 0}, {0, 1}, {1, 1}};
    std::vector<Vertex> out;
    for (int v = 0; v < 24; ++v) {
        const float* q = p[order[v]];
        out.push_back({corner[v % 3][0], corner[v % 3][1], q[0], q[1], q[2]});
    }
    return out;
}

void emitPanel(const Room& room, const Panel& panel, const std::vector<Vertex>& mesh) {
    const float* m = panel.placement().data();  // column-major
    const Vector3& c = room.centre();
    const float hx = room.extent(0) * 0.5f, hy = room.extent(1) * 0.5f, hz = room.extent(2) * 0.5f;
    for (const Vertex& v : mesh) {
        const float x = m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12];
        const float y = m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13];
        const float z = m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14];
        glTexCoord2f(v.s, v.t);
        glVertex3f(c.x + hx * x, c.y + hy * y, c.z + hz * z);
    }
}

void emitBlock(const Room& room, const FileBlock& block, const std::vector<Vertex>& mesh) {
    const Vector3& c = room.centre();
    const Vector3& p = block.position();
    const float hx = room.extent(0) * 0.5f, hy = room.extent(1) * 0.5f, hz = room.extent(2) * 0.5f;
    const float k = block.size();
    for (const Vertex& v : mesh) {
        glTexCoord2f(v.s, v.t);
        glVertex3f(c.x + hx * (p.x + k * v.x), c.y + hy * (p.y + k * v.y), c.z + hz * (p.z + k * v.z));
    }
}

// Every registered room's panels, then every block, in one display list.
GLuint buildFloorList(Scene& scene, const float* colours) {
    const std::vector<Vertex> panel = panelTriangles(), block = blockTriangles();
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glColor3fv(colours + 3 * scene.roomColour());
    glBindTexture(GL_TEXTURE_2D, scene.roomTexture());
    glBegin(GL_TRIANGLES);
    for (Room* room = scene.rooms().firstRoom(); room; room = room->nextRoom())
        for (int i = 0; i < Room::PanelCount; ++i) emitPanel(*room, room->panel(i), panel);
    glEnd();
    glColor3fv(colours + 3 * scene.blockColour());
    glBindTexture(GL_TEXTURE_2D, scene.blockTexture());
    glBegin(GL_TRIANGLES);
    for (Room* room = scene.rooms().firstRoom(); room; room = room->nextRoom())
        for (const FileBlock& b : room->blocks()) emitBlock(*room, b, block);
    glEnd();
    glEndList();
    return list;
}

// The view drawFrame sets up for the root room, for the floor's list.
void loadRootView(const Camera& camera, const Room& root) {
    const float scale = 20.0f / root.extent(0);
    glScalef(scale, scale, scale);
    Matrix view(camera.data());
    view.invertRigid();
    glMultMatrixf(view.data());
}

int benchFrame(const std::string& root, int frames) {
    // The driver makes and frees its queued work every frame; left alone,
    // glibc gives big freed blocks back to the system and faults them in
    // again next frame, which costs the floor's one huge list more than
    // anything. Both sides run with this, so each gets its best.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);  // glibc's largest
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    GlWindow window;
    window.setHeadless(true);
    if (window.create("kelvane-bench", GLW_DOUBLEBUFFER | GLW_DEPTH | GLW_STENCIL, 0, 0, 640, 480) != 0) return 1;
    AppObjects objects;
    objects.rootPath = rootFolder(root);
    if (!createAppObjects(objects)) return 1;
    setFixedGlState(objects.gl);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    Scene& scene = *objects.scene;
    scene.setDrawAll(true);  // the frame that draws every room, as before culling

    auto kelvaneFrame = [&]() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene.drawFrame(*objects.camera, *objects.reader);
        glFinish();
    };
    const Timing first = timeIt(kelvaneFrame);  // builds every room
    size_t rooms = 0, blocks = 0;
    for (Room* room = scene.rooms().firstRoom(); room; room = room->nextRoom()) {
        ++rooms;
        blocks += room->blocks().size();
    }

    const GLuint floorList = buildFloorList(scene, kSceneColours);
    auto floorFrame = [&]() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glPushMatrix();
        loadRootView(*objects.camera, *objects.root);
        glCallList(floorList);
        glPopMatrix();
        glFinish();
    };
    kelvaneFrame();
    floorFrame();

    std::vector<Timing> steady, floor;
    unsigned long allocations = 0;
    for (int f = 0; f < frames; ++f) {
        const unsigned long before = gAllocations.load();
        steady.push_back(timeIt(kelvaneFrame));
        allocations += gAllocations.load() - before;
        floor.push_back(timeIt(floorFrame));
    }
    size_t roomsAfter = 0;
    for (Room* room = scene.rooms().firstRoom(); room; room = room->nextRoom()) ++roomsAfter;
    char what[160];
    std::snprintf(
        what, sizeof what,
        "%zu rooms, %zu blocks; first frame %.0f ms (CPU %.0f); per steady frame %.1f allocations, %zu new rooms",
        rooms, blocks, first.wall * 1e3, first.cpu * 1e3, double(allocations) / frames, roomsAfter - rooms);
    printRow("steady frame", root, what, median(steady), median(floor));
    return 0;
}

// A headless window in `window`, whose GL context is shared by every set of
// the viewer's objects (makeObjects) made while it stands.
bool openHeadless(GlWindow& window) {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    window.setHeadless(true);
    if (window.create("kelvane-bench", GLW_DOUBLEBUFFER | GLW_DEPTH | GLW_STENCIL, 0, 0, 640, 480) != 0) return false;
    return true;
}

bool makeObjects(const std::string& folder, AppObjects& objects) {
    objects.rootPath = rootFolder(folder);
    if (!createAppObjects(objects)) return false;
    setFixedGlState(objects.gl);
    glEnable(GL_FOG);  // as from the viewer's second frame on
    // As the viewer's frame loop: a still view replays its last frame.
    objects.scene->setReplayStill(true);
    return true;
}

// One frame of `objects` from `camera`, finished; its wall and CPU time.
Timing viewFrame(AppObjects& objects, const Camera& camera) {
    return timeIt([&]() {
        objects.scene->forgetGlState();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        objects.scene->drawFrame(camera, *objects.reader);
        glFinish();
    });
}

// The start views of BIG and ONE side by side: each one's first frame, the
// rooms BIG had built by then, and FRAMES steady frames of each, taken
// alternately so a change in the machine's load falls on both.
struct StartViews {
    Timing firstBig, firstOne;
    size_t roomsBig = 0;
    std::vector<Timing> steadyBig, steadyOne;
};

StartViews startViews(AppObjects& big, AppObjects& one, int frames) {
    const Camera start;
    StartViews views;
    views.firstBig = viewFrame(big, start);
    views.roomsBig = big.rooms->roomCount();
    views.firstOne = viewFrame(one, start);
    for (int f = 0; f < frames; ++f) {
        views.steadyBig.push_back(viewFrame(big, start));
        views.steadyOne.push_back(viewFrame(one, start));
    }
    return views;
}

int benchView(const std::string& root, const std::string& small, int frames) {
    GlWindow window;
    if (!openHeadless(window)) return 1;
    AppObjects big, one;
    if (!makeObjects(root, big) || !makeObjects(small, one)) return 1;
    const StartViews views = startViews(big, one, frames);
    char what[200];
    std::snprintf(what, sizeof what, "start view, culled; first frame read %zu folders, %.0f ms against %.0f ms",
                  views.roomsBig, views.firstBig.wall * 1e3, views.firstOne.wall * 1e3);
    printRow("steady view", root, what, median(views.steadyBig), median(views.steadyOne));
    return 0;
}

// The start view over a saved scan (its rooms from the index, nothing read
// from disk) against the one-subfolder tree's, alternately.
int benchSavedView(const std::string& file, const std::string& small, int frames) {
    GlWindow window;
    if (!openHeadless(window)) return 1;
    TreeIndex index;
    SavedScanInfo info;
    std::string problem;
    if (!loadSavedScan(file, index, info, problem)) {
        std::fprintf(stderr, "kelvane_bench: %s: %s\n", file.c_str(), problem.c_str());
        return 1;
    }
    AppObjects big, one;
    big.savedScan = &index;
    big.worldIsDisk = false;
    if (!makeObjects(info.rootName.empty() ? std::string("saved") : info.rootName, big) || !makeObjects(small, one))
        return 1;
    const StartViews views = startViews(big, one, frames);
    char what[200];
    std::snprintf(what, sizeof what,
                  "start view of %zu saved entries, culled; first frame built %zu rooms, %.0f ms against %.0f ms",
                  index.entryCount(), views.roomsBig, views.firstBig.wall * 1e3, views.firstOne.wall * 1e3);
    printRow("saved view", file, what, median(views.steadyBig), median(views.steadyOne));
    return 0;
}

// The child of `room` holding the most subfolders (then files), built on
// the way, so the path can go on down.
Room* biggestChild(Room& room, DirectoryReader& reader, Scene& scene) {
    Room* best = nullptr;
    size_t bestSize = 0;
    for (Portal& portal : room.portals()) {
        if (!portal.hasChildRoom()) scene.rooms().buildChild(portal, reader);
        Room* child = portal.childRoom();
        if (!child) continue;
        const size_t size = child->portals().size() * 1000000 + child->files().size();
        if (!best || size > bestSize) {
            best = child;
            bestSize = size;
        }
    }
    return best;
}

struct Leg {
    Vector3 from, to, angles;
};

// The path: straight down from the start into the biggest child at each
// level to depth 3; then along the wall of the biggest room on that way,
// looking level; then an oblique descent from above the root into its
// biggest child. Rooms are looked up (and built) before the frames run, as
// drawing would build them anyway when they come into sight.
std::vector<Leg> flightPath(AppObjects& objects) {
    std::vector<Leg> legs;
    Room* room = objects.root;
    Vector3 at(room->centre().x, room->centre().y, 0.0f);
    Room* biggest = room;
    for (int depth = 0; depth < 3 && room; ++depth) {
        Room* child = biggestChild(*room, *objects.reader, *objects.scene);
        if (!child) break;
        // Across to above the opening, then down through it, as a person flies.
        const Vector3 above(child->centre().x, child->centre().y, at.z);
        const Vector3 into(child->centre().x, child->centre().y, child->maxCorner().z - 0.25f * child->extent(2));
        legs.push_back({at, above, Vector3()});
        legs.push_back({above, into, Vector3()});
        at = into;
        room = child;
        if (child->blocks().size() > biggest->blocks().size()) biggest = child;
    }
    const Vector3 lo = biggest->minCorner(), hi = biggest->maxCorner();
    const float w = hi.x - lo.x;
    const float z = lo.z + 0.5f * (hi.z - lo.z);
    legs.push_back({Vector3(lo.x + 0.05f * w, lo.y + 0.05f * w, z), Vector3(hi.x - 0.05f * w, lo.y + 0.05f * w, z),
                    Vector3(90, 0, 270)});
    Room* first = biggestChild(*objects.root, *objects.reader, *objects.scene);
    if (first)
        legs.push_back({Vector3(objects.root->minCorner().x, objects.root->minCorner().y, 0.5f),
                        Vector3(first->centre().x, first->centre().y, first->maxCorner().z - 0.1f * first->extent(2)),
                        Vector3(30, 0, 315)});
    return legs;
}

// The path's frames, each timed (wall; with `cpu`, each frame's process CPU
// there too); with a stop (leg and frame counted from 0) the flight ends
// after that frame and `stop` is set to its camera.
std::vector<double> flyPath(AppObjects& objects, int framesPerLeg, int stopLeg = -1, int stopFrame = -1,
                            Camera* stop = nullptr, std::vector<double>* cpu = nullptr) {
    std::vector<double> times;
    const std::vector<Leg> legs = flightPath(objects);
    for (size_t l = 0; l < legs.size(); ++l) {
        const Leg& leg = legs[l];
        for (int f = 0; f <= framesPerLeg; ++f) {
            const float t = float(f) / float(framesPerLeg);
            const Vector3 p(leg.from.x + t * (leg.to.x - leg.from.x), leg.from.y + t * (leg.to.y - leg.from.y),
                            leg.from.z + t * (leg.to.z - leg.from.z));
            const Camera camera(&p, &leg.angles);
            const Timing timing = viewFrame(objects, camera);
            times.push_back(timing.wall);
            if (cpu) cpu->push_back(timing.cpu);
            if (int(l) == stopLeg && f == stopFrame) {
                if (stop) *stop = camera;
                return times;
            }
        }
    }
    return times;
}

// The flight's frames by CPU time (every thread of the process, so the
// rasterizer's too), which the machine's load moves less than wall time:
// the worst few of ROOT's with what each did (rooms built, rooms seen
// below a cut floor, builds left for later), against SMALL's median.
int benchFlightFrames(const std::string& root, const std::string& small, int frames) {
    GlWindow window;
    if (!openHeadless(window)) return 1;
    AppObjects big, one;
    if (!makeObjects(root, big) || !makeObjects(small, one)) return 1;
    struct Frame {
        size_t index;
        Timing time;
        size_t built, belowCut, deferred;
    };
    auto fly = [frames](AppObjects& objects) {
        std::vector<Frame> out;
        for (const Leg& leg : flightPath(objects))
            for (int f = 0; f <= frames; ++f) {
                const float t = float(f) / float(frames);
                const Vector3 p(leg.from.x + t * (leg.to.x - leg.from.x), leg.from.y + t * (leg.to.y - leg.from.y),
                                leg.from.z + t * (leg.to.z - leg.from.z));
                const Camera camera(&p, &leg.angles);
                const size_t rooms = objects.rooms->roomCount();
                const Timing time = viewFrame(objects, camera);
                out.push_back({out.size(), time, objects.rooms->roomCount() - rooms, objects.scene->belowCutRooms(),
                               objects.scene->deferredBuilds()});
            }
        return out;
    };
    const std::vector<Frame> bigFrames = fly(big), oneFrames = fly(one);
    std::vector<Timing> oneTimes;
    for (const Frame& f : oneFrames) oneTimes.push_back(f.time);
    const Timing oneMedian = median(oneTimes);
    std::vector<Frame> worst(bigFrames.begin() + 1, bigFrames.end());
    std::sort(worst.begin(), worst.end(), [](const Frame& a, const Frame& b) { return a.time.cpu > b.time.cpu; });
    std::printf("| flight frames | %s | %zu frames; the small tree's median %.1f ms (CPU %.1f) |\n", root.c_str(),
                bigFrames.size(), oneMedian.wall * 1e3, oneMedian.cpu * 1e3);
    for (size_t i = 0; i < worst.size() && i < 8; ++i) {
        const Frame& f = worst[i];
        std::printf("| frame %zu | CPU %.1f ms (%.2f x), wall %.1f ms | %zu rooms built, %zu below a cut, %zu left |\n",
                    f.index, f.time.cpu * 1e3, f.time.cpu / oneMedian.cpu, f.time.wall * 1e3, f.built, f.belowCut,
                    f.deferred);
    }
    return 0;
}

int benchFlight(const std::string& root, const std::string& small, int frames) {
    GlWindow window;
    if (!openHeadless(window)) return 1;
    AppObjects big, one;
    if (!makeObjects(root, big) || !makeObjects(small, one)) return 1;
    const std::vector<double> bigTimes = flyPath(big, frames);
    const std::vector<double> oneTimes = flyPath(one, frames);
    // The path's first frame is the start's first frame, measured on its own.
    const double worst = *std::max_element(bigTimes.begin() + 1, bigTimes.end());
    const double bigMedian = median(bigTimes), oneMedian = median(oneTimes);
    std::printf(
        "| flight | %s | %zu frames, %zu folders read | worst %.1f ms, median %.1f ms | median %.1f ms | worst %.2f x, "
        "median %.2f x |\n",
        root.c_str(), bigTimes.size(), big.rooms->roomCount(), worst * 1e3, bigMedian * 1e3, oneMedian * 1e3,
        worst / oneMedian, bigMedian / oneMedian);
    return 0;
}

int benchPose(const std::string& root, int framesPerLeg, int leg, int frame, int reps) {
    GlWindow window;
    if (!openHeadless(window)) return 1;
    AppObjects objects;
    if (!makeObjects(root, objects)) return 1;
    Camera camera;
    const size_t drawn = flyPath(objects, framesPerLeg, leg, frame, &camera).size();
    if (drawn != size_t(leg) * size_t(framesPerLeg + 1) + size_t(frame) + 1) {
        std::fprintf(stderr, "kelvane_bench: the flight has no leg %d frame %d\n", leg, frame);
        return 1;
    }
    std::vector<double> times;
    for (int r = 0; r < reps; ++r) times.push_back(viewFrame(objects, camera).wall);
    std::printf(
        "| flight pose | %s | leg %d frame %d of %d a leg, %d times; %zu rooms below a cut, %zu of them hidden, "
        "%zu walls of the others | %.1f ms | | |\n",
        root.c_str(), leg, frame, framesPerLeg, reps, objects.scene->belowCutRooms(), objects.scene->belowCutHidden(),
        objects.scene->belowCutWallsHidden(), times.empty() ? 0.0 : median(times) * 1e3);
    return 0;
}

int benchFirstFrame(const std::string& kelvane, const std::string& root, const std::string& small, int reps,
                    const std::string& option) {
    const std::string png = "/tmp/kelvane-bench-" + std::to_string(::getpid()) + ".png";
    auto runViewer = [&](const std::string& folder, Timing& timing, long& peak) {
        std::vector<std::string> args = {kelvane};
        if (!option.empty()) args.push_back(option);
        for (const char* a : {"--screenshot", png.c_str(), "--frames", "1"}) args.push_back(a);
        args.push_back(folder);
        return runProgram(args, timing, peak);
    };
    std::vector<Timing> big, one;
    long peakBig = 0, peakOne = 0, peak = 0;
    Timing t;
    if (!runViewer(root, t, peak)) return 1;  // warms the tree
    for (int r = 0; r < reps; ++r) {
        if (!runViewer(root, t, peak)) return 1;
        big.push_back(t);
        peakBig = std::max(peakBig, peak);
        if (!runViewer(small, t, peak)) return 1;
        one.push_back(t);
        peakOne = std::max(peakOne, peak);
    }
    std::remove(png.c_str());
    const Timing b = median(big), o = median(one);
    // The memory the tree adds, per entry below its root.
    const size_t entries = countEntries(root);
    const double perEntry = double(peakBig - peakOne) * 1024.0 / double(entries ? entries : 1);
    std::printf(
        "| first frame %s| %s | program start to first frame; peak RSS %.1f MiB against %.1f MiB, %.0f B per entry "
        "(%zu) | %.0f ms (CPU %.0f) | %.0f ms (CPU %.0f) | +%.0f ms |\n",
        option.empty() ? "" : (option + " ").c_str(), root.c_str(), peakBig / 1024.0, peakOne / 1024.0, perEntry,
        entries, b.wall * 1e3, b.cpu * 1e3, o.wall * 1e3, o.cpu * 1e3, (b.wall - o.wall) * 1e3);
    return 0;
}

// The quit request during a long first frame: the signal goes in half-way
// through a whole first frame's time (measured in the same rep), while the
// tree is still being listed; the floor is the rest of that frame.
int benchQuit(const std::string& viewer, const std::string& root, int reps) {
    const std::string shot = "/tmp/kelvane-bench-quit.png";
    const std::vector<std::string> args = {viewer, "--screenshot", shot, "--frames", "1", root};
    std::vector<double> latencies, rests;
    int stopped = 0;
    for (int rep = 0; rep < reps; ++rep) {
        Timing whole;
        long peak = 0;
        if (!runProgram(args, whole, peak)) {
            std::fprintf(stderr, "kelvane_bench: %s failed\n", viewer.c_str());
            return 1;
        }
        const double delay = whole.wall / 2;
        double latency = 0;
        int exitCode = 0;
        if (!quitProgram(args, delay, latency, exitCode)) {
            std::fprintf(stderr, "kelvane_bench: %s could not be run\n", viewer.c_str());
            return 1;
        }
        stopped += exitCode == 1;  // "stopped before the screenshot was taken"
        latencies.push_back(latency);
        rests.push_back(whole.wall - delay);
    }
    ::unlink(shot.c_str());
    const double latency = median(latencies), rest = median(rests);
    std::printf(
        "| quit | %s | SIGTERM half-way into the first frame to exit; %d of %d runs stopped "
        "before the frame | %.1f ms | %.1f ms | %.3f x |\n",
        root.c_str(), stopped, reps, latency * 1e3, rest * 1e3, latency / rest);
    return 0;
}

// Where `point` shows in the 640 x 480 view of `camera` (window pixels,
// top-left origin), and how many pixels `size` world units across span
// there; false when it lies behind the eye.
bool projectToPixel(const Camera& camera, const Vector3& point, double size, double& px, double& py, double& span) {
    const float* m = camera.data();
    const double d[3] = {double(point.x) - m[12], double(point.y) - m[13], double(point.z) - m[14]};
    double eye[3];
    for (int c = 0; c < 3; ++c) eye[c] = d[0] * m[4 * c] + d[1] * m[4 * c + 1] + d[2] * m[4 * c + 2];
    if (eye[2] >= 0.0) return false;
    px = (eye[0] / -eye[2] + 1.0) * 320.0;
    py = (1.0 - eye[1] / -eye[2]) * 240.0;
    span = size / -eye[2] * 320.0;
    return true;
}

// A scripted person going down the folder chain `path` below `root` with
// the new keys only: at each level a left click on the next folder's
// opening when it spans at least kClickablePixels, otherwise a click
// beside the middle (on the room's wall or floor), which flies down over
// the floor; then frames until the flight has landed. Every frame is the
// real one (controls, drawing, overlay), padded to 1 / fps seconds when
// fps is given. Prints per level the room's width, the clicks and the wall
// time from the first click to landing in the folder's room.
int benchReach(const std::string& root, const std::string& path, int fps) {
    const double kClickablePixels = 4.0;  // a person can hit an opening this wide
    GlWindow window;
    if (!openHeadless(window)) return 1;
    AppObjects objects;
    if (!makeObjects(root, objects)) return 1;
    uint32_t lastTick = timeGetTime();
    auto frame = [&]() {
        const Clock::time_point start = Clock::now();
        renderFrame(objects, lastTick);
        glFinish();
        objects.input.mouseButtonsPressed = 0;  // as the next poll would
        if (fps > 0) {
            const double left = 1.0 / fps - secondsSince(start);
            if (left > 0) ::usleep(useconds_t(left * 1e6));
        }
    };
    for (int i = 0; i < 3; ++i) frame();
    Room* room = objects.root;
    int level = 0;
    double total = 0.0;
    size_t from = 0;
    while (from < path.size()) {
        size_t end = path.find('/', from);
        if (end == std::string::npos) end = path.size();
        const std::string name = path.substr(from, end - from);
        from = end + 1;
        if (name.empty()) continue;
        ++level;
        const std::string wanted = std::string(room->path()) + name + "/";
        const Portal* portal = nullptr;
        for (const Portal& p : room->portals())
            if (p.path() == wanted) portal = &p;
        if (!portal) {
            std::printf("| reach | %s | level %d: no folder %s |\n", root.c_str(), level, name.c_str());
            return 1;
        }
        const Clock::time_point start = Clock::now();
        int clicks = 0;
        Room* now = nullptr;
        for (; clicks < 4;) {
            // Like a person, the pilot clicks a part of the opening that no
            // block hides: the middle first, then points of a 5 x 5 grid on it.
            const Vector3 eye = objects.camera->position();
            const Room* eyeRoom = objects.rooms->roomAt(eye);
            if (!eyeRoom) eyeRoom = objects.root;
            const Vector3& n = portal->nearCorner();
            const Vector3& f = portal->farCorner();
            double span = 0;
            bool aimed = false;
            for (int k = -1; k < 25 && !aimed; ++k) {
                const double u = k < 0 ? 0.5 : 0.1 + 0.2 * (k % 5), v = k < 0 ? 0.5 : 0.1 + 0.2 * (k / 5);
                const Vector3 point(float(n.x + (f.x - n.x) * u), float(n.y + (f.y - n.y) * v), n.z);
                double px = 0, py = 0;
                if (!projectToPixel(*objects.camera, point, double(f.x - n.x), px, py, span)) continue;
                if (px < 0 || px >= 640 || py < 0 || py >= 480 || span < kClickablePixels) continue;
                const Vector3 ray =
                    directionThroughPixel(objects.camera->data(), std::floor(px) + 0.5, std::floor(py) + 0.5, 640, 480);
                const PickResult hit = pickRay(*eyeRoom, eye, ray);
                if (hit.kind != PickKind::Opening || &hit.room->portals()[size_t(hit.index)] != portal) continue;
                objects.input.cursorX = int16_t(px);
                objects.input.cursorY = int16_t(py);
                aimed = true;
            }
            if (!aimed) {
                objects.input.cursorX = 80;
                objects.input.cursorY = 240;
            }
            objects.input.mouseButtonsPressed = 1;
            ++clicks;
            frame();
            for (int i = 0; i < 100000 && objects.reach.flying(); ++i) frame();
            now = objects.rooms->roomAt(objects.camera->position());
            if (now && wanted == now->path()) break;
        }
        const double seconds = secondsSince(start);
        total += seconds;
        // A room whose corners have run together in 32-bit floats holds the
        // eye only as a point: it cannot be seen or moved in.
        const bool collapsed = now && !(now->extent(0) > 0.0f);
        const bool reached = now && wanted == now->path() && !collapsed;
        std::printf("| reach | %s | level %d, %s: room %.3g wide | %d clicks | %.2f s | %s |\n", root.c_str(), level,
                    name.c_str(), double(portal->farCorner().x - portal->nearCorner().x), clicks, seconds,
                    reached ? "reached" : (collapsed ? "NOT reached: no width left in 32-bit floats" : "NOT reached"));
        std::fflush(stdout);
        if (!reached) return 1;
        room = now;
    }
    std::printf("| reach | %s | %d levels | | %.2f s in all | |\n", root.c_str(), level, total);
    return 0;
}

int benchScan(const std::string& root, int reps, int threads) {
    std::vector<Timing> scans, find;
    Timing t;
    if (!timeFind(root, t)) return 1;  // warms the tree
    size_t entries = 0, indexBytes = 0;
    for (int r = 0; r < reps; ++r) {
        if (!timeFind(root, t)) return 1;
        find.push_back(t);
        scans.push_back(timeIt([&]() {
            TreeScan scan(root);
            scan.run(threads);
            entries = scan.index().entryCount();
            indexBytes = scan.index().memoryBytes();
        }));
    }
    char what[160];
    std::snprintf(what, sizeof what, "%d thread%s, %zu entries; index %.1f bytes per entry", threads,
                  threads == 1 ? "" : "s", entries, double(indexBytes) / double(entries ? entries : 1));
    printRow("scan", root, what, median(scans), median(find));
    return 0;
}

// R on a room of ROOT's size: the read of the room's folder (on the
// refresh's worker thread in the viewer), what the frame thread does with
// it (the index's entries for the folder replaced with its totals moved
// up, the room's files replaced), and what it does when a file of the
// room goes to the trash (taken out of the room and the index, no read),
// each against `ls -f ROOT`, which only lists it. The scan has finished first, so the index takes its part.
int benchRefresh(const std::string& root, int reps) {
    GlWindow window;
    if (!openHeadless(window)) return 1;
    AppObjects objects;
    if (!makeObjects(root, objects)) return 1;
    startBackgroundScan(objects, 2);
    if (!objects.scan) return 1;
    while (!objects.scan->index().finished()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Timing t;
    long peak = 0;
    // The index as the scan left it, before any refresh.
    const size_t before = objects.scan->index().memoryBytes();
    std::vector<Timing> reads, applies, takeOuts, listings;
    for (int r = 0; r < reps; ++r) {
        if (!runProgram({"ls", "-f", root}, t, peak)) return 1;
        listings.push_back(t);
        RoomRefresh::Read read;
        reads.push_back(timeIt([&]() { read = RoomRefresh::readFolder(objects.root->path(), ""); }));
        if (!read.ok) {
            std::fprintf(stderr, "refresh failed: %s\n", read.why.c_str());
            return 1;
        }
        applies.push_back(timeIt([&]() { RoomRefresh::apply(objects, *objects.root, read); }));
        // A move to the trash: the file leaves the room and the index in
        // the frame, from what they hold; the worker's read comes after.
        if (objects.root->files().empty()) continue;
        const std::string last(objects.root->files()[objects.root->files().size() - 1].name);
        takeOuts.push_back(timeIt([&]() { objects.refresh.takeOut(objects, *objects.root, last, false); }));
        read = RoomRefresh::readFolder(objects.root->path(), "");
        if (read.ok) RoomRefresh::apply(objects, *objects.root, read);
    }
    char what[96];
    std::snprintf(what, sizeof what, "%zu files, read (worker)", objects.root->files().size());
    printRow("refresh", root, what, median(reads), median(listings));
    std::snprintf(what, sizeof what, "%zu files, taken in (frame)", objects.root->files().size());
    printRow("refresh", root, what, median(applies), median(listings));
    if (!takeOuts.empty()) {
        std::snprintf(what, sizeof what, "%zu files, a trashed file taken out (frame)", objects.root->files().size());
        printRow("refresh", root, what, median(takeOuts), median(listings));
    }
    // A folder that grows while watched: each refresh appends its block
    // anew (it no longer fits in place). The index's bytes after each of
    // 2 * REPS + 2 such refreshes, at most, against its bytes as the scan
    // left it; the files made for it are removed after.
    const TreeIndex& index = objects.scan->index();
    size_t most = before;
    std::vector<std::string> made;
    for (int r = 0; r < 2 * reps + 2; ++r) {
        made.push_back(objects.root->path() + "kelvane-bench-growth-" + std::to_string(r));
        std::FILE* file = std::fopen(made.back().c_str(), "w");
        if (file) std::fclose(file);
        RoomRefresh::Read grown = RoomRefresh::readFolder(objects.root->path(), "", &index);
        if (grown.ok) RoomRefresh::apply(objects, *objects.root, grown);
        most = std::max(most, index.memoryBytes());
    }
    for (const std::string& path : made) std::remove(path.c_str());
    std::printf(
        "| refresh | %s | index bytes over %d growing refreshes | %.1f MB at most | %.1f MB before | %.2f x |\n",
        root.c_str(), 2 * reps + 2, double(most) / 1e6, double(before) / 1e6,
        double(most) / double(before ? before : 1));
    destroyAppObjects(objects);
    return 0;
}

// Blocks of this many frames alternate without and with a scan running.
const int kScanViewBlock = 5;

int benchScanView(const std::string& root, int frames) {
    GlWindow window;
    if (!openHeadless(window)) return 1;
    AppObjects objects;
    if (!makeObjects(root, objects)) return 1;
    const Camera start;
    viewFrame(objects, start);  // the first frame reads what the view needs
    std::vector<Timing> quiet, scanning;
    size_t scannedFolders = 0;
    for (int done = 0; done < frames; done += kScanViewBlock) {
        for (int f = 0; f < kScanViewBlock; ++f) quiet.push_back(viewFrame(objects, start));
        TreeScan scan(root);
        scan.start(2);
        for (int f = 0; f < kScanViewBlock; ++f) {
            const bool running = !scan.progress().finished;
            const Timing t = viewFrame(objects, start);
            if (running && !scan.progress().finished) scanning.push_back(t);
        }
        scan.stop();
        scannedFolders += scan.progress().folders;
    }
    if (scanning.empty()) {
        std::fprintf(stderr, "kelvane_bench: the scan of %s ended before a frame did\n", root.c_str());
        return 1;
    }
    char what[160];
    std::snprintf(what, sizeof what, "start view, %zu frames while scanning (%zu folders read) against %zu without",
                  scanning.size(), scannedFolders, quiet.size());
    printRow("view while scanning", root, what, median(scanning), median(quiet));
    return 0;
}

int benchSummary(const std::string& kelvane, const std::string& root, int reps) {
    std::vector<Timing> summary, du;
    Timing t;
    long peak = 0;
    const std::vector<std::string> ours = {kelvane, "--summary", root};
    const std::vector<std::string> theirs = {"du", "-s", "--apparent-size", root};
    if (!runProgram(theirs, t, peak)) return 1;  // warms the tree
    for (int r = 0; r < reps; ++r) {
        if (!runProgram(theirs, t, peak)) return 1;
        du.push_back(t);
        if (!runProgram(ours, t, peak)) return 1;
        summary.push_back(t);
    }
    printRow("summary", root, "kelvane --summary against du -s --apparent-size", median(summary), median(du));
    return 0;
}

// The rasterizer's threads: llvmpipe names its workers "llvmpipe-N"; they
// are counted among this process's threads once a context has drawn.
int rasterizerThreads() {
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir) return 0;
    int threads = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const std::string comm = std::string("/proc/self/task/") + entry->d_name + "/comm";
        if (FILE* f = std::fopen(comm.c_str(), "r")) {
            char name[32] = {};
            if (std::fgets(name, sizeof name, f) && std::strncmp(name, "llvmpipe", 8) == 0) ++threads;
            std::fclose(f);
        }
    }
    ::closedir(dir);
    return threads;
}

// The least a frame of the window's size costs on this driver: a clear and
// one textured quad over the whole window, with the rooms' texture, depth
// test and fog as the scene has them.
Timing fillFrame(uint32_t texture) {
    return timeIt([&]() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glBindTexture(GL_TEXTURE_2D, texture);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex3f(-1, -1, 0);
        glTexCoord2f(1, 0);
        glVertex3f(1, -1, 0);
        glTexCoord2f(1, 1);
        glVertex3f(1, 1, 0);
        glTexCoord2f(0, 1);
        glVertex3f(-1, 1, 0);
        glEnd();
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glFinish();
    });
}

// At each window size: the steady start view of ROOT against SMALL's, SMALL's
// against the fill floor, and the scripted flight over ROOT against SMALL's,
// all in one headless window of that size.
int benchSizes(const std::string& root, const std::string& small, int frames) {
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{640, 480}, {1920, 1080}, {2560, 1440}};
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    GlWindow window;
    window.setHeadless(true);
    int threads = -1;
    for (const Size& size : sizes) {
        if (window.create("kelvane-bench", GLW_DOUBLEBUFFER | GLW_DEPTH | GLW_STENCIL, 0, 0, size.width, size.height) !=
            0)
            return 1;
        char name[32];
        std::snprintf(name, sizeof name, "%dx%d", size.width, size.height);
        {
            AppObjects big, one;
            if (!makeObjects(root, big) || !makeObjects(small, one)) return 1;
            const WindowView view = fitViewToWindow(size.width, size.height);
            big.scene->setWindowView(view);
            one.scene->setWindowView(view);
            const Camera start;
            viewFrame(big, start);
            viewFrame(one, start);
            fillFrame(one.textures[0]);
            if (threads < 0) threads = rasterizerThreads();
            std::vector<Timing> steadyBig, steadyOne, floor;
            for (int f = 0; f < frames; ++f) {
                steadyBig.push_back(viewFrame(big, start));
                steadyOne.push_back(viewFrame(one, start));
                floor.push_back(fillFrame(one.textures[0]));
            }
            printRow(("view " + std::string(name)).c_str(), root, "steady start view against the one-subfolder tree",
                     median(steadyBig), median(steadyOne));
            printRow(("view " + std::string(name)).c_str(), small, "one-subfolder tree against the fill floor",
                     median(steadyOne), median(floor));
            const std::vector<double> bigTimes = flyPath(big, frames);
            const std::vector<double> oneTimes = flyPath(one, frames);
            const double worst = *std::max_element(bigTimes.begin() + 1, bigTimes.end());
            const double bigMedian = median(bigTimes), oneMedian = median(oneTimes);
            std::printf(
                "| flight %s | %s | %zu frames, %zu folders read | worst %.1f ms, median %.1f ms | median %.1f ms "
                "| worst %.2f x, median %.2f x |\n",
                name, root.c_str(), bigTimes.size(), big.rooms->roomCount(), worst * 1e3, bigMedian * 1e3,
                oneMedian * 1e3, worst / oneMedian, bigMedian / oneMedian);
            std::fflush(stdout);
        }
        window.destroy();
    }
    const char* asked = std::getenv("LP_NUM_THREADS");
    std::printf("| rasterizer | | llvmpipe threads counted in the process (LP_NUM_THREADS %s) | %d | | |\n",
                asked ? asked : "unset", threads);
    return 0;
}

// CPU seconds of the calling thread alone: the frame thread's own share of
// a frame, apart from the scan's workers running beside it.
double threadCpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// One frame as the viewer's loop makes it in the size layout: the layout
// follows (totals taken, rooms laid out again, the eye kept in place), then
// the culled drawing from the camera the layout may have shifted. Wall
// seconds, and the frame thread's CPU seconds in `thread` (with `cpu`, the
// whole process's: the rasterizer's threads too).
double layoutFrame(AppObjects& objects, double& thread, double* cpu = nullptr) {
    const double threadStart = threadCpuSeconds();
    const Timing t = timeIt([&]() {
        followLayout(objects);
        objects.scene->forgetGlState();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        objects.scene->drawFrame(*objects.camera, *objects.reader);
        glFinish();
    });
    thread = threadCpuSeconds() - threadStart;
    if (cpu) *cpu = t.cpu;
    return t.wall;
}

// Runs the background scan to its end and lays every built room out again
// from its totals, as the frames at `camera` would, until those frames
// leave no room for later.
bool settleSizeLayout(AppObjects& objects, const Camera& camera) {
    startBackgroundScan(objects, 2);
    if (!objects.scan) return false;
    while (!objects.scan->index().finished()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    double thread = 0.0;
    do {
        *objects.camera = camera;
        layoutFrame(objects, thread);
    } while (!objects.totalsTaken || objects.rooms->relayoutsPending() > 0 || objects.scene->deferredBuilds() > 0);
    return true;
}

// The scripted flight in the size layout while the totals arrive: the
// first frame at the start lays the rooms in view out by size from what is
// known before the scan's totals (provisional cells), the scan then runs to
// its end (its workers run at a lower priority, so on a busy machine they
// would otherwise take minutes), and the passes over the path (worked out
// again at each pass's start, in the layout of the moment) begin: the first
// frame takes the totals in and the rooms are laid out again over the next
// frames. Passes go on until one starts with nothing left to lay out. The
// eye follows each shift the layout makes, as the viewer's does.
struct LayoutFlight {
    std::vector<double> wall, thread, cpu;  // every frame's, in order (cpu: the process's)
    std::vector<size_t> built;              // rooms each frame built
    std::vector<size_t> deferred;           // builds each frame left for later
    std::vector<size_t> surfaces;           // surfaces each frame sent
    std::vector<bool> laidOut;              // whether each frame took totals in or laid rooms out again
    size_t relayoutFrames = 0;              // frames that took totals in or laid rooms out again
    double worstRelayout = 0.0;             // the worst of those, wall
    int passes = 0;
};
LayoutFlight flyWhileLaidOut(AppObjects& objects, int framesPerLeg) {
    LayoutFlight flight;
    startBackgroundScan(objects, 2);
    *objects.camera = Camera();
    double firstThread = 0.0;
    layoutFrame(objects, firstThread);
    while (objects.scan && !objects.scan->index().finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A bound in case a room never settles.
    const int kMostPasses = 4;
    bool settledPass = false;
    while (!settledPass && flight.passes < kMostPasses) {
        settledPass = objects.totalsTaken && objects.rooms->relayoutsPending() == 0;
        ++flight.passes;
        const std::vector<Leg> legs = flightPath(objects);
        double offset[3] = {0.0, 0.0, 0.0};
        for (const Leg& leg : legs)
            for (int f = 0; f <= framesPerLeg; ++f) {
                const float t = float(f) / float(framesPerLeg);
                const Vector3 p(float(leg.from.x + t * (leg.to.x - leg.from.x) + offset[0]),
                                float(leg.from.y + t * (leg.to.y - leg.from.y) + offset[1]),
                                float(leg.from.z + t * (leg.to.z - leg.from.z) + offset[2]));
                *objects.camera = Camera(&p, &leg.angles);
                const bool waiting = !objects.totalsTaken || objects.rooms->relayoutsPending() > 0;
                const bool taking = objects.index && objects.index->finished() && waiting;
                double thread = 0.0, cpu = 0.0;
                const size_t roomsBefore = objects.rooms->roomCount();
                const double wall = layoutFrame(objects, thread, &cpu);
                const float* eye = objects.camera->eyePosition();
                offset[0] += double(eye[0]) - double(p.x);
                offset[1] += double(eye[1]) - double(p.y);
                offset[2] += double(eye[2]) - double(p.z);
                flight.wall.push_back(wall);
                flight.thread.push_back(thread);
                flight.cpu.push_back(cpu);
                flight.built.push_back(objects.rooms->roomCount() - roomsBefore);
                flight.deferred.push_back(objects.scene->deferredBuilds());
                flight.surfaces.push_back(objects.scene->frameSurfaces());
                flight.laidOut.push_back(taking);
                if (taking) {
                    ++flight.relayoutFrames;
                    flight.worstRelayout = std::max(flight.worstRelayout, wall);
                }
            }
    }
    return flight;
}

// At 640x480 and 1920x1080: ROOT's steady start view in the size layout
// (the scan finished, every built room laid out by its totals) against
// SMALL's in the default layout, with ROOT's in the default layout beside
// them; then the flight over ROOT in the size layout from the scan's start,
// while its totals arrive and rooms are laid out again, its worst frame
// against the median frame of SMALL's flight in the default layout.
int benchSizeLayout(const std::string& root, const std::string& small, int frames) {
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{640, 480}, {1920, 1080}};
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    GlWindow window;
    window.setHeadless(true);
    for (const Size& size : sizes) {
        if (window.create("kelvane-bench", GLW_DOUBLEBUFFER | GLW_DEPTH | GLW_STENCIL, 0, 0, size.width, size.height) !=
            0)
            return 1;
        char name[48];
        {
            AppObjects laid, grid, one;
            if (!makeObjects(root, laid) || !makeObjects(root, grid) || !makeObjects(small, one)) return 1;
            const WindowView view = fitViewToWindow(size.width, size.height);
            for (AppObjects* objects : {&laid, &grid, &one}) objects->scene->setWindowView(view);
            const Camera start;
            // Only `laid` is in the size layout: the others keep the grid.
            laid.flags.sizeLayout = true;
            if (!settleSizeLayout(laid, start)) return 1;
            viewFrame(grid, start);
            viewFrame(one, start);
            std::vector<Timing> steadyLaid, steadyGrid, steadyOne;
            for (int f = 0; f < frames; ++f) {
                steadyLaid.push_back(viewFrame(laid, start));
                steadyOne.push_back(viewFrame(one, start));
                steadyGrid.push_back(viewFrame(grid, start));
            }
            std::snprintf(name, sizeof name, "size layout %dx%d", size.width, size.height);
            printRow(name, root, "steady start view, laid out by totals, against the one-subfolder tree",
                     median(steadyLaid), median(steadyOne));
            char what[120];
            std::snprintf(what, sizeof what, "the same against its own default layout; %zu rooms built against %zu",
                          laid.rooms->roomCount(), grid.rooms->roomCount());
            printRow(name, root, what, median(steadyLaid), median(steadyGrid));
            std::fflush(stdout);
        }
        {
            AppObjects laid, one;
            if (!makeObjects(root, laid) || !makeObjects(small, one)) return 1;
            const WindowView view = fitViewToWindow(size.width, size.height);
            laid.scene->setWindowView(view);
            one.scene->setWindowView(view);
            laid.flags.sizeLayout = true;
            const LayoutFlight flight = flyWhileLaidOut(laid, frames);
            std::vector<double> oneCpu;
            const std::vector<double> oneTimes = flyPath(one, frames, -1, -1, nullptr, &oneCpu);
            if (flight.wall.size() < 2 || oneTimes.empty()) return 1;
            // The first frame is the start's first frame, measured on its own.
            const double worst = *std::max_element(flight.wall.begin() + 1, flight.wall.end());
            const double worstThread = *std::max_element(flight.thread.begin() + 1, flight.thread.end());
            const double oneMedian = median(oneTimes);
            std::printf(
                "| size layout flight %dx%d | %s | %zu frames in %d passes, %zu of them while totals arrived and "
                "rooms were laid out again, %zu folders read | worst %.1f ms (frame thread CPU %.1f), worst while "
                "laid out again %.1f ms, median %.1f ms | median %.1f ms | worst %.2f x, while laid out again %.2f "
                "x, median %.2f x |\n",
                size.width, size.height, root.c_str(), flight.wall.size(), flight.passes, flight.relayoutFrames,
                laid.rooms->roomCount(), worst * 1e3, worstThread * 1e3, flight.worstRelayout * 1e3,
                median(flight.wall) * 1e3, oneMedian * 1e3, worst / oneMedian, flight.worstRelayout / oneMedian,
                median(flight.wall) / oneMedian);
            // The same by process CPU (under load the steadier figure), and
            // what the costliest frame by CPU did.
            const auto worstAt =
                size_t(std::max_element(flight.cpu.begin() + 1, flight.cpu.end()) - flight.cpu.begin());
            const double oneCpuMedian = median(oneCpu);
            double worstLaidOut = 0.0;
            size_t mostBuilt = 0;
            for (size_t f = 1; f < flight.cpu.size(); ++f) {
                if (flight.laidOut[f]) worstLaidOut = std::max(worstLaidOut, flight.cpu[f]);
                mostBuilt = std::max(mostBuilt, flight.built[f]);
            }
            std::printf(
                "| size layout flight %dx%d, CPU | %s | the costliest frame (%zu of %zu) built %zu rooms%s; at most "
                "%zu rooms built in a frame | worst CPU %.1f ms, worst while laid out again %.1f, median %.1f | "
                "median CPU %.1f ms | worst %.2f x, while laid out again %.2f x, median %.2f x |\n",
                size.width, size.height, root.c_str(), worstAt, flight.cpu.size(), flight.built[worstAt],
                flight.laidOut[worstAt] ? " while totals arrived" : "", mostBuilt, flight.cpu[worstAt] * 1e3,
                worstLaidOut * 1e3, median(flight.cpu) * 1e3, oneCpuMedian * 1e3, flight.cpu[worstAt] / oneCpuMedian,
                worstLaidOut / oneCpuMedian, median(flight.cpu) / oneCpuMedian);
            // Every frame with what it did, on standard error, when
            // KELVANE_BENCH_EVERY_FRAME is set.
            if (std::getenv("KELVANE_BENCH_EVERY_FRAME"))
                for (size_t f = 0; f < flight.cpu.size(); ++f)
                    std::fprintf(stderr, "frame %zu: CPU %.1f ms, %zu built, %zu left, %zu surfaces%s\n", f,
                                 flight.cpu[f] * 1e3, flight.built[f], flight.deferred[f], flight.surfaces[f],
                                 flight.laidOut[f] ? ", totals arriving" : "");
            // The costliest few by CPU, with what each did.
            std::vector<size_t> order;
            for (size_t f = 1; f < flight.cpu.size(); ++f) order.push_back(f);
            std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return flight.cpu[a] > flight.cpu[b]; });
            for (size_t i = 0; i < order.size() && i < 6; ++i) {
                const size_t f = order[i];
                std::printf(
                    "|   frame %zu | CPU %.1f ms (%.2f x) | %zu rooms built, %zu left for later, %zu surfaces%s |\n", f,
                    flight.cpu[f] * 1e3, flight.cpu[f] / oneCpuMedian, flight.built[f], flight.deferred[f],
                    flight.surfaces[f], flight.laidOut[f] ? ", totals arriving" : "");
            }
            std::fflush(stdout);
        }
        window.destroy();
    }
    return 0;
}

// The frames a profiler counts (layoutpose): kept out of line so that
// callgrind's --toggle-collect finds it by name.
__attribute__((noinline)) Timing profiledFrame(AppObjects& objects, const Camera& camera) {
    return viewFrame(objects, camera);
}

// Frames a still view takes at most before it is replayed (kept after a
// few quiet frames, Scene::drawCulled).
const int kFramesToKeepStill = 10;

int benchLayoutPose(const std::string& root, const std::string& layout, int reps) {
    if (layout != "size" && layout != "grid") {
        std::fprintf(stderr, "kelvane_bench: the layout is size or grid, not %s\n", layout.c_str());
        return 1;
    }
    GlWindow window;
    if (!openHeadless(window)) return 1;
    AppObjects objects;
    if (!makeObjects(root, objects)) return 1;
    const Camera start;
    objects.flags.sizeLayout = layout == "size";
    if (objects.flags.sizeLayout && !settleSizeLayout(objects, start)) return 1;
    // Until the still view is replayed: the frames counted are all the
    // kept frame's, however many frames the last builds took to settle.
    const size_t replayed = objects.scene->replayedFrames();
    for (int frame = 0; frame < kFramesToKeepStill && objects.scene->replayedFrames() == replayed; ++frame)
        viewFrame(objects, start);
    std::vector<double> times;
    for (int r = 0; r < reps; ++r) times.push_back(profiledFrame(objects, start).wall);
    std::printf("| layout pose | %s | start view, %s layout, %zu rooms built, %d times | %.1f ms | | |\n", root.c_str(),
                layout.c_str(), objects.rooms->roomCount(), reps, times.empty() ? 0.0 : median(times) * 1e3);
    return 0;
}

// A room of ROOT's (a folder holding one folder of 100,000 files, say)
// coming into view: the scan has finished and its totals are in, the eye
// looks away, then turns to the start view, whose first frame builds the
// room below the root's opening (its listing read from the index). In the
// size layout and in the default one, each from a fresh start: that first
// frame and the worst of the frames until the room's own cells have landed,
// against SMALL's steady start view.
int benchBigRoom(const std::string& root, const std::string& small, int frames) {
    GlWindow window;
    if (!openHeadless(window)) return 1;
    AppObjects one;
    if (!makeObjects(small, one)) return 1;
    const Camera start;
    // Looking up from the start: no room below the root's floor in sight.
    const Vector3 up(0.0f, 0.0f, 0.0f), upAngles(180.0f, 0.0f, 0.0f);
    const Camera away(&up, &upAngles);
    viewFrame(one, start);
    for (const bool sizeLayout : {true, false}) {
        AppObjects objects;
        if (!makeObjects(root, objects)) return 1;
        objects.flags.sizeLayout = sizeLayout;
        if (!settleSizeLayout(objects, away)) return 1;
        const size_t roomsBefore = objects.rooms->roomCount();
        *objects.camera = start;
        double thread = 0.0;
        const double first = layoutFrame(objects, thread);
        const double firstThread = thread;
        double worst = first;
        int until = 1;
        while (objects.rooms->relayoutsPending() > 0) {
            *objects.camera = start;
            worst = std::max(worst, layoutFrame(objects, thread));
            ++until;
        }
        std::vector<Timing> steadyOne, steady;
        for (int f = 0; f < frames; ++f) {
            steadyOne.push_back(viewFrame(one, start));
            steady.push_back(viewFrame(objects, start));
        }
        const Timing oneMedian = median(steadyOne);
        size_t files = 0;
        for (const Portal& portal : objects.root->portals())
            if (portal.hasChildRoom()) files = std::max(files, portal.childRoom()->files().size());
        std::printf(
            "| room coming into view, %s | %s | %zu rooms built by the first frame, the largest of %zu files; "
            "%d frames until its cells landed | first %.1f ms (frame thread CPU %.1f), worst %.1f ms, then "
            "steady %.1f ms | median %.1f ms | first %.2f x, worst %.2f x |\n",
            sizeLayout ? "size layout" : "default layout", root.c_str(), objects.rooms->roomCount() - roomsBefore,
            files, until, first * 1e3, firstThread * 1e3, worst * 1e3, median(steady).wall * 1e3, oneMedian.wall * 1e3,
            first / oneMedian.wall, worst / oneMedian.wall);
        std::fflush(stdout);
    }
    return 0;
}

// utime + stime of a process from /proc, seconds.
double processCpuFromProc(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return -1.0;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!read) return -1.0;
    // The fields after the command's closing parenthesis: state is the
    // 3rd field, utime and stime the 14th and 15th.
    const char* after = std::strrchr(line, ')');
    if (!after) return -1.0;
    unsigned long utime = 0, stime = 0;
    if (std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return -1.0;
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

pid_t spawnQuiet(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// The viewer left alone in a window (on DISPLAY) over ROOT and over SMALL,
// at once, and `sleep` beside them: after WARMUP seconds (the scan of ROOT
// done by then), the CPU each takes over the next SECONDS, from /proc.
int benchIdle(const std::string& kelvane, const std::string& root, const std::string& small, int seconds, int warmup) {
    const pid_t big = spawnQuiet({kelvane, root});
    const pid_t one = spawnQuiet({kelvane, small});
    if (big < 0 || one < 0) return 1;
    ::sleep(unsigned(warmup));
    const pid_t idle = spawnQuiet({"sleep", std::to_string(seconds)});
    const double bigStart = processCpuFromProc(big), oneStart = processCpuFromProc(one);
    ::sleep(unsigned(seconds));
    const double bigEnd = processCpuFromProc(big), oneEnd = processCpuFromProc(one);
    const double sleepEnd = processCpuFromProc(idle);
    int status = 0;
    ::waitpid(idle, &status, 0);
    for (pid_t pid : {big, one}) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, &status, 0);
    }
    if (bigStart < 0 || bigEnd < 0 || oneStart < 0 || oneEnd < 0) {
        std::fprintf(stderr, "kelvane_bench: a viewer ended before the idle time was over (no display?)\n");
        return 1;
    }
    for (const auto& row : {std::make_pair(root, bigEnd - bigStart), std::make_pair(small, oneEnd - oneStart)})
        std::printf(
            "| idle | %s | CPU over %d s at rest in a 640x480 window, after %d s | %.2f s (%.2f%% of a core) "
            "| sleep %.2f s | |\n",
            row.first.c_str(), seconds, warmup, row.second, 100.0 * row.second / seconds,
            sleepEnd < 0 ? 0.0 : sleepEnd);
    return 0;
}

// A saved scan: its import, `kelvane -f FILE --summary` against `ncdu -f
// FILE -o /dev/null` run alternately, and the index's memory once read in
// this process (records per entry, names apart).
int benchSaved(const std::string& kelvane, const std::string& file, int reps) {
    std::vector<Timing> ours, ncdu;
    long peak = 0, ourPeak = 0;
    for (int i = 0; i < reps; ++i) {
        Timing t;
        if (!runProgram({"ncdu", "-f", file, "-o", "/dev/null"}, t, peak, true)) return 1;
        ncdu.push_back(t);
        if (!runProgram({kelvane, "-f", file, "--summary"}, t, ourPeak)) return 1;
        ours.push_back(t);
    }
    printRow("saved", file, "kelvane -f FILE --summary against ncdu -f FILE -o /dev/null", median(ours), median(ncdu));
    TreeIndex index;
    SavedScanInfo info;
    std::string problem;
    const Clock::time_point start = Clock::now();
    if (!loadSavedScan(file, index, info, problem)) {
        std::fprintf(stderr, "kelvane_bench: %s: %s\n", file.c_str(), problem.c_str());
        return 1;
    }
    const double seconds = secondsSince(start);
    uint64_t names = 0;
    for (uint32_t folder = 0; folder < index.folderCount(); ++folder)
        for (const IndexEntryView& entry : index.children(folder)) names += entry.name.size();
    const double entries = double(index.entryCount());
    std::printf(
        "| saved index | %s | %.0f entries read in %.2f s | %.1f bytes an entry plus %.1f of names | peak %ld KiB "
        "(-f --summary) |\n",
        file.c_str(), entries, seconds, double(index.memoryBytes() - names) / entries, double(names) / entries,
        ourPeak);
    return 0;
}

int usage() {
    std::fputs(
        "usage: kelvane_bench world ROOT [REPS]\n"
        "       kelvane_bench startup KELVANE ROOT EMPTY [REPS]\n"
        "       kelvane_bench quit KELVANE ROOT [REPS]\n"
        "       kelvane_bench quitkeys KELVANE LARGE BIG [REPS]\n"
        "       kelvane_bench frame ROOT [FRAMES]\n"
        "       kelvane_bench view ROOT SMALL [FRAMES]\n"
        "       kelvane_bench flight ROOT SMALL [FRAMES]\n"
        "       kelvane_bench pose ROOT FRAMES LEG FRAME [REPS]\n"
        "       kelvane_bench firstframe KELVANE ROOT SMALL [REPS] [OPTION]\n"
        "       kelvane_bench reach ROOT PATH [FPS]\n"
        "       kelvane_bench framemove ROOT [REPS]\n"
        "       kelvane_bench scan ROOT [REPS] [THREADS]\n"
        "       kelvane_bench scanview ROOT [FRAMES]\n"
        "       kelvane_bench refresh ROOT [REPS]\n"
        "       kelvane_bench summary KELVANE ROOT [REPS]\n"
        "       kelvane_bench flightframes ROOT SMALL [FRAMES]\n"
        "       kelvane_bench sizes ROOT SMALL [FRAMES]\n"
        "       kelvane_bench sizelayout ROOT SMALL [FRAMES]\n"
        "       kelvane_bench layoutpose ROOT size|grid [REPS]\n"
        "       kelvane_bench bigroom ROOT SMALL [FRAMES]\n"
        "       kelvane_bench idle KELVANE ROOT SMALL [SECONDS] [WARMUP]\n"
        "       kelvane_bench saved KELVANE FILE [REPS]\n"
        "       kelvane_bench savedview FILE SMALL [FRAMES]\n",
        stderr);
    return 2;
}

int count(const char* text, int fallback) {
    const int n = text ? std::atoi(text) : fallback;
    return n > 0 ? n : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string what = argv[1];
    if (what == "world") return benchWorld(folderPath(argv[2]), count(argc > 3 ? argv[3] : nullptr, 5));
    if (what == "frame") return benchFrame(folderPath(argv[2]), count(argc > 3 ? argv[3] : nullptr, 20));
    if (what == "view" && argc >= 4)
        return benchView(folderPath(argv[2]), folderPath(argv[3]), count(argc > 4 ? argv[4] : nullptr, 20));
    if (what == "pose" && argc >= 6)
        return benchPose(folderPath(argv[2]), count(argv[3], 30), std::atoi(argv[4]), std::atoi(argv[5]),
                         argc > 6 ? std::atoi(argv[6]) : 20);
    if (what == "flight" && argc >= 4)
        return benchFlight(folderPath(argv[2]), folderPath(argv[3]), count(argc > 4 ? argv[4] : nullptr, 30));
    if (what == "firstframe" && argc >= 5)
        return benchFirstFrame(argv[2], folderPath(argv[3]), folderPath(argv[4]),
                               count(argc > 5 ? argv[5] : nullptr, 3), argc > 6 ? argv[6] : "");
    if (what == "reach" && argc >= 4)
        return benchReach(folderPath(argv[2]), argv[3], argc > 4 ? std::atoi(argv[4]) : 0);
    if (what == "saved" && argc > 3) return benchSaved(argv[2], argv[3], count(argc > 4 ? argv[4] : nullptr, 3));
    if (what == "savedview" && argc > 3)
        return benchSavedView(argv[2], folderPath(argv[3]), count(argc > 4 ? argv[4] : nullptr, 20));
    if (what == "framemove") return benchFrameMove(folderPath(argv[2]), count(argc > 3 ? argv[3] : nullptr, 20));
    if (what == "quit" && argc >= 4)
        return benchQuit(argv[2], folderPath(argv[3]), count(argc > 4 ? argv[4] : nullptr, 3));
    if (what == "quitkeys" && argc >= 5)
        return benchQuitKeys(argv[2], argv[3], argv[4], count(argc > 5 ? argv[5] : nullptr, 3));
    if (what == "scan")
        return benchScan(folderPath(argv[2]), count(argc > 3 ? argv[3] : nullptr, 5),
                         count(argc > 4 ? argv[4] : nullptr, 1));
    if (what == "refresh") return benchRefresh(folderPath(argv[2]), count(argc > 3 ? argv[3] : nullptr, 5));
    if (what == "scanview") return benchScanView(folderPath(argv[2]), count(argc > 3 ? argv[3] : nullptr, 40));
    if (what == "summary" && argc >= 4)
        return benchSummary(argv[2], folderPath(argv[3]), count(argc > 4 ? argv[4] : nullptr, 5));
    if (what == "flightframes" && argc >= 4)
        return benchFlightFrames(folderPath(argv[2]), folderPath(argv[3]), count(argc > 4 ? argv[4] : nullptr, 10));
    if (what == "sizes" && argc >= 4)
        return benchSizes(folderPath(argv[2]), folderPath(argv[3]), count(argc > 4 ? argv[4] : nullptr, 20));
    if (what == "sizelayout" && argc >= 4)
        return benchSizeLayout(folderPath(argv[2]), folderPath(argv[3]), count(argc > 4 ? argv[4] : nullptr, 20));
    if (what == "layoutpose" && argc >= 4)
        return benchLayoutPose(folderPath(argv[2]), argv[3], count(argc > 4 ? argv[4] : nullptr, 20));
    if (what == "bigroom" && argc >= 4)
        return benchBigRoom(folderPath(argv[2]), folderPath(argv[3]), count(argc > 4 ? argv[4] : nullptr, 20));
    if (what == "idle" && argc >= 5)
        return benchIdle(argv[2], folderPath(argv[3]), folderPath(argv[4]), count(argc > 5 ? argv[5] : nullptr, 60),
                         count(argc > 6 ? argv[6] : nullptr, 30));
    if (what == "startup" && argc >= 5)
        return benchStartup(argv[2], folderPath(argv[3]), folderPath(argv[4]), count(argc > 5 ? argv[5] : nullptr, 3));
    return usage();
}
