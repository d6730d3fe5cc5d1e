// Data files open only as regular files: a FIFO, a device, a socket or a
// folder reads as a file that cannot be opened, and none of them blocks.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/RegularFile.h"
#include "support/TempTree.h"

TEST(RegularFileTest, OpensRegularFilesAndLinksToThem) {
    TempTree tree;
    std::FILE* out = std::fopen(tree.path("data").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("abc", out);
    std::fclose(out);
    tree.symlink("data", "link");
    for (const char* name : {"data", "link"}) {
        std::FILE* file = openRegularFile(tree.path(name).c_str());
        ASSERT_NE(file, nullptr) << name;
        char buf[8] = {0};
        EXPECT_EQ(std::fread(buf, 1, sizeof buf, file), 3u) << name;
        EXPECT_EQ(std::string(buf), "abc");
        std::fclose(file);
    }
}

TEST(RegularFileTest, EverythingElseIsRefusedWithoutBlocking) {
    TempTree tree;
    tree.mkdir("folder");
    ASSERT_EQ(::mkfifo(tree.path("fifo").c_str(), 0644), 0);  // no writer: a plain open would block
    tree.symlink(tree.path("fifo"), "fifo-link");
    tree.symlink("/dev/zero", "zero-link");  // a plain read would never end
    for (const std::string& path :
         {tree.path("folder"), tree.path("fifo"), tree.path("fifo-link"), tree.path("zero-link"), tree.path("missing"),
          std::string("/dev/null"), std::string("")}) {
        std::FILE* file = openRegularFile(path.c_str());
        EXPECT_EQ(file, nullptr) << path;
        if (file) std::fclose(file);
    }
    EXPECT_EQ(openRegularFile(nullptr), nullptr);
}
