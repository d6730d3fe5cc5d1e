// The root folder: "Path.cfg" in the working folder (each case runs in its
// own temporary working folder) and the command line's folder in its place.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/RootPath.h"
#include "support/TempTree.h"

namespace {

class RootPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        oldCwd_ = buf;
        ASSERT_EQ(chdir(tree_.root().c_str()), 0);
    }
    void TearDown() override { EXPECT_EQ(chdir(oldCwd_.c_str()), 0); }

    void writeConfig(const std::string& bytes) {
        std::FILE* f = std::fopen("Path.cfg", "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    std::string read() {
        char rootPath[256];
        std::memset(rootPath, 'x', sizeof rootPath);  // nothing may be left of this
        readRootPath(rootPath);
        EXPECT_EQ(rootFolder(""), rootPath);  // no command-line folder: the file decides
        EXPECT_NE(std::memchr(rootPath, 0, sizeof rootPath), nullptr) << "no terminator";
        return std::string(rootPath);
    }

    TempTree tree_;
    std::string oldCwd_;
};

TEST_F(RootPathTest, FirstLineOfTheFile) {
    const struct {
        const char* name;
        std::string file;
        std::string root;
    } cases[] = {
        {"plain line", "/data/music/\nsecond line\n", "/data/music/"},
        {"no line end", "/data/", "/data/"},
        {"CR LF", "/data/pics/\r\nnext\r\n", "/data/pics/"},
        {"CR at the end of the file", "/data/pics/\r", "/data/pics/"},
        {"CR inside the line is kept", "/a\rb/\n", "/a\rb/"},
        {"blanks are kept", "  /data/ \n", "  /data/ "},
        {"no trailing slash kept as written", "/data", "/data"},
        {"empty first line", "\n/not/this/\n", "./"},
        {"CR LF only", "\r\n/not/this/\n", "./"},
        {"empty file", "", "./"},
        {"starts with a zero byte", std::string("\0/x/\n", 5), "./"},
    };
    for (const auto& c : cases) {
        writeConfig(c.file);
        EXPECT_EQ(read(), c.root) << c.name;
    }
}

TEST_F(RootPathTest, MissingFileGivesWorkingFolder) { EXPECT_EQ(read(), "./"); }

TEST_F(RootPathTest, LongLineIsCutAt255Characters) {
    const std::string line(300, 'a');
    writeConfig(line + "\nrest\n");
    EXPECT_EQ(read(), line.substr(0, 255));

    // A CR LF right after 255 characters is the line end, not part of it.
    writeConfig(std::string(255, 'b') + "\r\n");
    EXPECT_EQ(read(), std::string(255, 'b'));

    // A huge file without any line end: still only 255 bytes.
    writeConfig(std::string(1 << 20, 'c'));
    EXPECT_EQ(read(), std::string(255, 'c'));
}

TEST_F(RootPathTest, FolderNamedPathCfgGivesWorkingFolder) {
    tree_.mkdir("Path.cfg");
    EXPECT_EQ(read(), "./");
}

TEST_F(RootPathTest, CommandLineFolderReplacesTheFile) {
    writeConfig("/from/file/\n");
    EXPECT_EQ(rootFolder("/from/command/line"), "/from/command/line/");
    EXPECT_EQ(rootFolder("rel/"), "rel/");

    // The command line's folder is not held to the file's 255 characters.
    const std::string deep = std::string(300, 'd') + "/" + std::string(300, 'e');
    EXPECT_EQ(rootFolder(deep), deep + "/");

    EXPECT_EQ(rootFolder(""), "/from/file/");
}

}  // namespace
