// Running out of memory on the paths a hostile tree or file can drive there:
// the root room's listing (start-up ends with exit code 1 and one line), the
// font (no glyphs, no failure) and the screenshot's buffers (not saved, one
// line). Memory is made short for real with a lowered address-space limit,
// in a child process where the test's own process would suffer from it.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/AppObjects.h"
#include "app/Application.h"
#include "render/SceneColours.h"
#include "folders/DirectoryReader.h"
#include "render/Scene.h"
#include "support/GlContext.h"
#include "support/TempTree.h"
#include "world/RoomTree.h"
#include "text/FontFile.h"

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

}  // namespace

TEST(OutOfMemoryTest, ARootRoomThatDoesNotFitEndsStartUpWithOneLine) {
    if (underAddressSanitizer()) GTEST_SKIP() << "allocation failures are the sanitizer's to report";
    TempTree tree;
    // 40,000 files with 200-byte names: about 10 MB of names alone.
    const int dir = ::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    for (int i = 0; i < 40000; ++i) {
        char name[256];
        std::snprintf(name, sizeof name, "%0200d", i);
        const int fd = ::openat(dir, name, O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    ::close(dir);
    const std::string root = tree.root();

    auto build = [&root](size_t headroom) {
        return inChild([&]() {
            RoomTree rooms; Scene scene(rooms, kSceneColours, kSceneColourCount, SurfaceStyle{1, 1, 0}, SurfaceStyle{2, 2, 1});
            DirectoryReader reader(root);
            if (headroom && !limitAddressSpace(headroom)) return 77;
            Room* room = buildRootRoom(root, reader, rooms);
            return room ? 0 : 1;
        });
    };
    const ChildResult roomy = build(0);
    EXPECT_EQ(roomy.exitCode, 0) << roomy.stderrText;
    EXPECT_EQ(roomy.stderrText, "");

    const ChildResult tight = build(2 << 20);
    if (tight.exitCode == 77) GTEST_SKIP() << "cannot lower the address-space limit";
    EXPECT_EQ(tight.signal, 0) << "the failed allocation must not abort";
    EXPECT_EQ(tight.exitCode, 1);
    EXPECT_EQ(tight.stderrText, "kelvane: not enough memory to show the root folder " + root + "\n");
}

TEST(OutOfMemoryTest, AFontThatDoesNotFitGivesNoGlyphsAndNoFailure) {
    if (underAddressSanitizer()) GTEST_SKIP() << "allocation failures are the sanitizer's to report";
    TempTree tree;
    // Just under the size cap, in the smallest records: over a million glyphs.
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
    if (result.exitCode == 77) GTEST_SKIP() << "cannot lower the address-space limit";
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.stderrText, "not enough memory to read it");

    // With memory enough, the same file loads.
    std::vector<GlyphRecord> records;
    std::string problem;
    EXPECT_TRUE(loadFontRecords(path.c_str(), records, problem)) << problem;
    EXPECT_GT(records.size(), 1000000u);
}

class OutOfMemoryGlTest : public GlTest {};

// The frame is read into two buffers of the viewport's size; a viewport too
// large for the memory left makes the save fail with one line, not abort.
TEST_F(OutOfMemoryGlTest, AScreenshotThatDoesNotFitIsNotSavedAndSaysWhy) {
    if (underAddressSanitizer()) GTEST_SKIP() << "allocation failures are the sanitizer's to report";
    TempTree tree;
    const std::string png = tree.path("shot.png");
    GLint maxDims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxDims);
    ASSERT_GE(maxDims[0], 8192);
    ASSERT_GE(maxDims[1], 8192);
    glViewport(0, 0, 8192, 8192);  // 192 MiB a buffer

    rlimit before;
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &before), 0);
    if (!limitAddressSpace(64 << 20)) GTEST_SKIP() << "cannot lower the address-space limit";
    std::string problem;
    const bool saved = saveScreenshot(png, problem);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &before), 0);
    glViewport(0, 0, 640, 480);

    EXPECT_FALSE(saved);
    EXPECT_EQ(problem, "not enough memory to save the screenshot as " + png);
    EXPECT_EQ(::access(png.c_str(), F_OK), -1);

    // And with the memory back, the same call saves the picture.
    EXPECT_TRUE(saveScreenshot(png, problem)) << problem;
    EXPECT_EQ(::access(png.c_str(), F_OK), 0);
}
