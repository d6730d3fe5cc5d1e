// Running out of memory on the paths a hostile tree or file can drive there:
// the root room's listing (start-up ends with exit code 1 and one line), the
// font (no glyphs, no failure) and the screenshot's buffers (not saved, one
// line). Memory is made short for real with a lowered address-space limit,
// always in a child process, so the tests mean the same whether they run
// alone or after others in one process.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AddressSpace.h"
#include "app/AppObjects.h"
#include "app/Application.h"
#include "app/Summary.h"
#include "folders/DirectoryReader.h"
#include "render/Scene.h"
#include "render/SceneColours.h"
#include "support/FreshProcess.h"
#include "support/GlContext.h"
#include "support/TempTree.h"
#include "text/FontFile.h"
#include "world/RoomTree.h"

#if defined(__SANITIZE_ADDRESS__)
#define KELVANE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVANE_UNDER_ASAN 1
#endif
#endif

namespace {

// The sanitizer reserves its shadow memory up front and reports a failed
// allocation instead of letting new throw, so these tests mean nothing there.
bool underAddressSanitizer() {
#ifdef KELVANE_UNDER_ASAN
    return true;
#else
    return false;
#endif
}

// Bytes of address space the process uses now.
size_t addressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmSize:") {
            size_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
        std::string rest;
        std::getline(status, rest);
    }
    return 0;
}

// Lowers the soft address-space limit to what is in use plus `headroom`.
bool limitAddressSpace(size_t headroom) {
    const size_t used = addressSpaceInUse();
    if (used == 0) return false;
    rlimit limit;
    if (::getrlimit(RLIMIT_AS, &limit) != 0) return false;
    limit.rlim_cur = rlim_t(used + headroom);
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

struct ChildResult {
    int exitCode = -1;  // -1 when a signal ended it
    int signal = 0;
    std::string stderrText;
};

// Runs `body` in a child with its standard error captured; body's return
// value is the exit code.
template <typename Body>
ChildResult inChild(Body body) {
    ChildResult result;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return result;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        ::dup2(pipeFds[1], 2);
        ::_exit(body());
    }
    ::close(pipeFds[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) result.stderrText.append(buffer, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

// Whether a child may lower its address-space limit (a container may forbid it).
bool addressSpaceCanBeLimited() {
    return inChild([] { return limitAddressSpace(64 << 20) ? 0 : 77; }).exitCode == 0;
}

// What a check run in a child found wrong, written to standard error, so the
// test that waits for the child shows it; exitCode() is 0 when nothing was.
class Faults {
public:
    void check(bool ok, const std::string& what) {
        if (ok) return;
        std::fprintf(stderr, "%s\n", what.c_str());
        ++count_;
    }
    int exitCode() const { return count_ ? 1 : 0; }

private:
    int count_ = 0;
};

// The root room of 40,000 files with 200-byte names (about 10 MB of names
// alone) is built with memory enough, then with 2 MiB to spare.
int rootRoomWithMemoryEnoughThenShort() {
    Faults faults;
    TempTree tree;
    const int dir = ::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; dir >= 0 && i < 40000; ++i) {
        char name[256];
        std::snprintf(name, sizeof name, "%0200d", i);
        const int fd = ::openat(dir, name, O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) ::close(fd);
    }
    if (dir >= 0) ::close(dir);
    const std::string root = tree.root();

    auto build = [&root](size_t headroom) {
        return inChild([&]() {
            RoomTree rooms;
            GlState noContext;  // nothing is drawn: a cache of no context will do
            Scene scene(noContext, rooms, kSceneColours, kSceneColourCount, SurfaceStyle{1, 1, 0},
                        SurfaceStyle{2, 2, 1});
            DirectoryReader reader(root);
            if (headroom && !limitAddressSpace(headroom)) return 77;
            Room* room = buildRootRoom(root, reader, rooms);
            return room ? 0 : 1;
        });
    };
    const ChildResult roomy = build(0);
    faults.check(roomy.exitCode == 0 && roomy.stderrText.empty(),
                 "memory enough: exit " + std::to_string(roomy.exitCode) + ", " + roomy.stderrText);

    const ChildResult tight = build(2 << 20);
    faults.check(tight.signal == 0,
                 "memory short: the failed allocation aborted (signal " + std::to_string(tight.signal) + ")");
    faults.check(
        tight.exitCode == 1 && tight.stderrText == "kelvane: not enough memory to show the root folder " + root + "\n",
        "memory short: exit " + std::to_string(tight.exitCode) + ", \"" + tight.stderrText + "\"");
    return faults.exitCode();
}

// A font file just under the size cap in the smallest records (over a
// million glyphs) is read with 40 MiB to spare, then with memory enough.
int fontWithMemoryShortThenEnough() {
    Faults faults;
    TempTree tree;
    const std::string path = tree.path("Font.txt");
    {
        std::string record = "A 1 1 0 0\n#\n";
        std::string bytes;
        while (bytes.size() + record.size() <= kMaxFontFileBytes) bytes += record;
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    const ChildResult result = inChild([&]() {
        if (!limitAddressSpace(40 << 20)) return 77;
        std::vector<GlyphRecord> records;
        std::string problem;
        const bool loaded = loadFontRecords(path.c_str(), records, problem);
        if (loaded) return 10;
        if (!records.empty()) return 11;
        std::fprintf(stderr, "%s", problem.c_str());
        return 0;
    });
    faults.check(result.signal == 0 && result.exitCode == 0 && result.stderrText == "not enough memory to read it",
                 "memory short: exit " + std::to_string(result.exitCode) + " (10: loaded, 11: glyphs kept), signal " +
                     std::to_string(result.signal) + ", \"" + result.stderrText + "\"");

    std::vector<GlyphRecord> records;
    std::string problem;
    faults.check(loadFontRecords(path.c_str(), records, problem), "memory enough: not loaded: " + problem);
    faults.check(records.size() > 1000000u, "memory enough: " + std::to_string(records.size()) + " glyphs");
    return faults.exitCode();
}

// A tree whose index does not fit in the address space left: 40 folders of
// 1,000 files with 200-byte names (about 8 MB of names). `--summary` with
// memory enough prints the whole and exits 0; with 10 MiB to spare the
// scan stops where its share ends, the summary of what was read is
// printed, and the folders left are said on standard error with exit 1
// (not totals short of them reported as a success, nor a crash).
int summaryOfATreeTooBigForTheMemory() {
    Faults faults;
    TempTree tree;
    const std::string root = tree.mkdir("root");
    for (int d = 0; d < 40; ++d) {
        const std::string folder = root + "d" + std::to_string(d);
        ::mkdir(folder.c_str(), 0755);
        for (int i = 0; i < 1000; ++i) {
            char name[256];
            std::snprintf(name, sizeof name, "/%0200d", i);
            const int fd = ::open((folder + name).c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0) ::close(fd);
        }
    }
    const std::string out = tree.path("summary.txt");
    auto summary = [&](size_t headroom) {
        return inChild([&]() {
            FILE* file = std::fopen(out.c_str(), "w");
            if (!file) return 70;
            if (headroom && !limitAddressSpace(headroom)) return 77;
            const int code = printSummary(root, 1, file);
            return std::fclose(file) == 0 ? code : 71;
        });
    };
    // "total: ... in N files and ..." (the root's path comes before it).
    auto totalLine = [&out]() {
        std::ifstream in(out);
        std::string line;
        std::getline(in, line);
        std::getline(in, line);
        return line;
    };
    const ChildResult roomy = summary(0);
    faults.check(roomy.exitCode == 0 && roomy.stderrText.empty(),
                 "memory enough: exit " + std::to_string(roomy.exitCode) + ", " + roomy.stderrText);
    const std::string whole = totalLine();
    faults.check(whole.find("40,000 files") != std::string::npos, "memory enough: \"" + whole + "\"");

    const ChildResult tight = summary(10 << 20);
    faults.check(tight.signal == 0, "memory short: ended by signal " + std::to_string(tight.signal));
    const std::string said = "not read: " + std::string(std::strerror(ENOMEM)) + "; the totals are short of them\n";
    faults.check(tight.exitCode == 1 && tight.stderrText.find(said) != std::string::npos,
                 "memory short: exit " + std::to_string(tight.exitCode) + ", \"" + tight.stderrText + "\"");
    const std::string part = totalLine();
    faults.check(part.find(" files") != std::string::npos && part.find("40,000 files") == std::string::npos,
                 "memory short: \"" + part + "\"");
    return faults.exitCode();
}

// Four threads allocating under a limited address space: with one malloc
// arena their first allocations take their stacks' room only, where an
// arena of their own would reserve 64 MiB apiece.
int threadsUnderALimitTakeNoArenasOfTheirOwn() {
    if (!limitAddressSpace(size_t(1) << 30)) return 77;
    if (!oneMallocArenaUnderAddressLimit()) {
        std::fprintf(stderr, "one arena was not set under the limit\n");
        return 1;
    }
    const size_t before = addressSpaceInUse();
    std::atomic<int> allocated{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&allocated, &done] {
            void* block = std::malloc(1000);
            ++allocated;
            while (!done) std::this_thread::yield();
            std::free(block);
        });
    }
    while (allocated < 4) std::this_thread::yield();
    const size_t during = addressSpaceInUse();
    done = true;
    for (std::thread& thread : threads) thread.join();
    const size_t kArenaBytes = size_t(64) << 20;
    if (during - before >= kArenaBytes) {
        std::fprintf(stderr, "four threads took %zu MiB of address space\n", (during - before) >> 20);
        return 1;
    }
    return 0;
}

}  // namespace

TEST(OutOfMemoryTest, ThreadsUnderAnAddressLimitShareOneMallocArena) {
    if (underAddressSanitizer()) GTEST_SKIP() << "the sanitizer has an allocator of its own";
    if (!addressSpaceCanBeLimited()) GTEST_SKIP() << "cannot lower the address-space limit";
    expectZeroInFreshProcess([] { return inChild(threadsUnderALimitTakeNoArenasOfTheirOwn).exitCode; });
}

TEST(OutOfMemoryTest, ASummaryOfATreeTooBigForTheMemorySaysSoAndExitsOne) {
    if (underAddressSanitizer()) GTEST_SKIP() << "allocation failures are the sanitizer's to report";
    if (!addressSpaceCanBeLimited()) GTEST_SKIP() << "cannot lower the address-space limit";
    expectZeroInFreshProcess(summaryOfATreeTooBigForTheMemory);
}

TEST(OutOfMemoryTest, ARootRoomThatDoesNotFitEndsStartUpWithOneLine) {
    if (underAddressSanitizer()) GTEST_SKIP() << "allocation failures are the sanitizer's to report";
    if (!addressSpaceCanBeLimited()) GTEST_SKIP() << "cannot lower the address-space limit";
    expectZeroInFreshProcess(rootRoomWithMemoryEnoughThenShort);
}

TEST(OutOfMemoryTest, AFontThatDoesNotFitGivesNoGlyphsAndNoFailure) {
    if (underAddressSanitizer()) GTEST_SKIP() << "allocation failures are the sanitizer's to report";
    if (!addressSpaceCanBeLimited()) GTEST_SKIP() << "cannot lower the address-space limit";
    expectZeroInFreshProcess(fontWithMemoryShortThenEnough);
}

namespace {

class OutOfMemoryGlTest : public GlTest {};

// The frame is read into two buffers of the viewport's size; a viewport too
// large for the memory left makes the save fail with one line, not abort;
// with the memory back, the same call saves the picture. Run in the process
// whose address space it limits; what went wrong goes to standard error and
// the result is 0 when nothing did.
int screenshotWithMemoryShortThenBack(const std::string& png) {
    GLint maxDims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxDims);
    if (maxDims[0] < 8192 || maxDims[1] < 8192) {
        std::fprintf(stderr, "the context's largest viewport is %d x %d, not 8192 x 8192\n", maxDims[0], maxDims[1]);
        return 1;
    }
    glViewport(0, 0, 8192, 8192);  // 192 MiB a buffer
    rlimit before;
    if (::getrlimit(RLIMIT_AS, &before) != 0 || !limitAddressSpace(64 << 20)) {
        std::fprintf(stderr, "cannot lower the address-space limit\n");
        return 1;
    }
    std::string problem;
    const bool savedShort = saveScreenshot(hiddenGlState(), png, problem);
    if (::setrlimit(RLIMIT_AS, &before) != 0) {
        std::fprintf(stderr, "cannot raise the address-space limit again\n");
        return 1;
    }
    glViewport(0, 0, 640, 480);

    int faults = 0;
    const std::string expected = "not enough memory to save the screenshot as " + png;
    if (savedShort || problem != expected) {
        std::fprintf(stderr, "memory short: saved %d, problem \"%s\"\n", int(savedShort), problem.c_str());
        ++faults;
    }
    if (::access(png.c_str(), F_OK) == 0) {
        std::fprintf(stderr, "memory short, the file was made all the same\n");
        ++faults;
    }
    problem.clear();
    if (!saveScreenshot(hiddenGlState(), png, problem) || ::access(png.c_str(), F_OK) != 0) {
        std::fprintf(stderr, "memory back: not saved: %s\n", problem.c_str());
        ++faults;
    }
    return faults ? 1 : 0;
}

}  // namespace

TEST_F(OutOfMemoryGlTest, AScreenshotThatDoesNotFitIsNotSavedAndSaysWhy) {
    if (underAddressSanitizer()) GTEST_SKIP() << "allocation failures are the sanitizer's to report";
    if (!addressSpaceCanBeLimited()) GTEST_SKIP() << "cannot lower the address-space limit";
    TempTree tree;
    const std::string png = tree.path("shot.png");
    // The fresh process has a context of its own (a forked copy of this one
    // would lack the driver's threads).
    expectZeroInFreshProcess([&png] { return screenshotWithMemoryShortThenBack(png); });
}
