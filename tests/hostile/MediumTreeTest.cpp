// A medium tree (about 2,000 folders and 40,000 files) made by the test and
// shown by the real viewer for a few frames. In the sanitizer build this is
// the whole viewer's run under AddressSanitizer, UndefinedBehaviorSanitizer
// and LeakSanitizer: any invalid access, undefined behaviour or leak fails it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/BuildPaths.h"
#include "support/TempTree.h"
#include "support/ViewerProcess.h"

namespace {

// `files` empty files "f0"... in the folder open as `dir`.
void fillFolder(int dir, int files) {
    for (int i = 0; i < files; ++i) {
        const int fd = ::openat(dir, ("f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
}

// Folders `fanout[0]` wide at the top, `fanout[1]` below each, and so on;
// every folder holds `files` files. Returns the number of folders made.
int makeTree(int dir, const int* fanout, int levels, int files) {
    fillFolder(dir, files);
    if (levels == 0) return 0;
    int made = 0;
    for (int i = 0; i < fanout[0]; ++i) {
        const std::string name = "d" + std::to_string(i);
        EXPECT_EQ(::mkdirat(dir, name.c_str(), 0755), 0);
        const int child = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_GE(child, 0);
        if (child < 0) continue;
        made += 1 + makeTree(child, fanout + 1, levels - 1, files);
        ::close(child);
    }
    return made;
}

}  // namespace

TEST(MediumTreeTest, ShownForAFewFramesWithoutFaultOrLeak) {
    TempTree tree;
    const std::string root = tree.mkdir("root");
    const int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    const int fanout[] = {12, 12, 13};
    const int folders = makeTree(dir, fanout, 3, 20);
    ::close(dir);
    ASSERT_EQ(folders, 12 + 12 * 12 + 12 * 12 * 13);  // 2,028 folders, 40,580 files with the root's

    const std::string shot = tree.path("shot.png");
    ViewerRun run = screenshotRun(root, shot, 3, tree.mkdir("work"), sourceDir() + "/assets");
    run.timeoutSeconds = 600;
    const ViewerResult result = runViewer(run);
    EXPECT_TRUE(result.endedWith(0)) << result.describe();
    EXPECT_TRUE(isPngFile(shot));
    removeDeepTree(root);
}
