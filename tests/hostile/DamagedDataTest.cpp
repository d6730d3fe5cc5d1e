// Damaged, missing and unreadable data files, shown to the real viewer with
// the working folder holding them and no fallback data folder. A texture
// that cannot be used ends start-up with exit code 1; a bad "Font.txt" or
// "Path.cfg" is no failure. Nothing crashes, hangs or reads past its buffers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/BuildPaths.h"
#include "support/TempTree.h"
#include "support/ViewerProcess.h"

namespace {

// Gives an empty string when the file can't be opened. A missing asset would thus be copied as an
// empty file and show up as a failure of the "good files" case.
std::string readFile(const std::string& path) {
    std::string bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    char buf[4096];
    // Appends by count, not as a C string, so zero bytes inside the file are kept.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
    return bytes;
}

// A TGA header for an uncompressed true-colour image, then `pixelBytes` bytes.
std::string tga(uint16_t width, uint16_t height, uint8_t depth, size_t pixelBytes) {
    // An 18-byte header, zero except for the fields set here: image type 2 in byte 2, width and
    // height with the low byte first, and the depth. A width of 20000 (0x4E20) gives byte 12 =
    // 0x20 and byte 13 = 0x4E.
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = char(width & 0xFF);
    bytes[13] = char(width >> 8);
    bytes[14] = char(height & 0xFF);
    bytes[15] = char(height >> 8);
    bytes[16] = char(depth);
    // The amount is the caller's, not worked out from the size, so a header can claim far more
    // pixels than follow it.
    bytes.append(pixelBytes, '\x7f');
    return bytes;
}

// Deterministic noise, so a failure can be reproduced.
std::string noise(size_t count, uint32_t seed) {
    std::string bytes(count, '\0');
    for (char& c : bytes) {
        // A linear congruential step; unsigned arithmetic wraps at 32 bits by definition, so a
        // seed gives the same bytes on every platform. The top byte is taken because the low bits
        // of such a generator repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    return bytes;
}

// One damaged set of files and what the viewer must do with it. An exit code of 0 also demands a
// finished screenshot, any other code that there is none.
struct DamageCase {
    const char* what;
    std::function<void(TempTree&)> damage;  // applied to a working folder with good files
    int exitCode;
    // The one line standard error must hold ("kelvane: " and this), or null
    // for none at all.
    const char* message = nullptr;
    // Needed with makeUnreadable(): a privileged user can read a file whatever its mode, and the
    // case would then test nothing.
    bool unprivileged = false;  // for files the viewer may not read: bound by permission bits
};

// Lines of the output that are the viewer's own messages.
std::vector<std::string> viewerMessages(const std::string& output) {
    // Splits by hand so that a last line without a newline still counts: `end` becomes the size,
    // and `start` then passes it and stops the loop.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        // rfind with position 0 can match only at the start of the line, so a message quoted in
        // the middle of other output is not counted.
        if (line.rfind("kelvane: ", 0) == 0) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

class DamagedDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = tree.mkdir("root");
        tree.file("root/a-file", 10);
        tree.mkdir("root/a-folder");
        // Stays empty and serves as the data folder by default, so that a good copy elsewhere
        // can't stand in for the damaged file.
        emptyData = tree.mkdir("no-data");
    }

    // A fresh working folder with our good data files, then the case's damage.
    void prepare(const DamageCase& c) {
        // The whole folder goes, since the previous case may have left a folder, a FIFO, a link or
        // an unreadable file under a name that is about to be written.
        removeDeepTree(tree.path("work"));
        tree.mkdir("work");
        for (const char* name : {"Font.txt", "Texture4.TGA", "FTexture.TGA"})
            put("work/" + std::string(name), readFile(sourceDir() + "/assets/" + name));
        // Runs last, so the damage replaces good copies and whatever a case doesn't touch is
        // sound.
        c.damage(tree);
    }

    // ASSERT_NE leaves just this function, not its caller: after a failed open the test is marked
    // as failed, but the copying goes on.
    void put(const std::string& relative, const std::string& bytes) {
        std::FILE* f = std::fopen(tree.path(relative).c_str(), "wb");
        ASSERT_NE(f, nullptr) << relative;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    // Runs each case with the root folder given (or, with an empty root,
    // taken from "Path.cfg") and checks its exit code.
    void runCases(const std::vector<DamageCase>& cases, const std::string& rootArg,
                  const std::string& dataDir = std::string()) {
        for (const DamageCase& c : cases) {
            prepare(c);
            // All cases share this one name, so the picture is deleted before each run; otherwise
            // one left by an earlier case would pass for this one's.
            const std::string shot = tree.path("shot.png");
            ::unlink(shot.c_str());
            ViewerRun run = screenshotRun(rootArg, shot, 2, tree.path("work"), dataDir.empty() ? emptyData : dataDir);
            run.unprivileged = c.unprivileged;
            const ViewerResult result = runViewer(run);
            EXPECT_TRUE(result.endedWith(c.exitCode)) << c.what << ": " << result.describe();
            // Checked both ways: a run that ends with 0 must have written a PNG, and a run that
            // fails must not leave one.
            EXPECT_EQ(isPngFile(shot), c.exitCode == 0) << c.what;
            const std::vector<std::string> messages = viewerMessages(result.output);
            // Without an expected message the viewer must say nothing of its own; other lines in
            // the output, such as a driver's, don't count.
            if (!c.message) {
                EXPECT_TRUE(messages.empty()) << c.what << ": " << result.output;
                continue;
            }
            // Asserted because messages[0] is read next. Exactly one is wanted, so a fault
            // reported twice fails too; a failure here ends the loop, and the remaining cases
            // don't run.
            ASSERT_EQ(messages.size(), 1u) << c.what << ": " << result.output;
            EXPECT_NE(messages[0].find(c.message), std::string::npos) << c.what << ": " << messages[0];
        }
    }

    TempTree tree;
    std::string root;
    std::string emptyData;
};

// The result is ignored on purpose of use: for "Path.cfg" there is no file to remove, since
// prepare() doesn't write one.
void removeFile(TempTree& t, const char* name) { ::unlink(t.path(std::string("work/") + name).c_str()); }

// Opening with "wb" empties an existing file or creates a new one, so this also serves for
// "Path.cfg".
void replaceWith(TempTree& t, const char* name, const std::string& bytes) {
    std::FILE* f = std::fopen(t.path(std::string("work/") + name).c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The good file has to go first, as mkdir can't take a name that is in use.
void replaceWithFolder(TempTree& t, const char* name) {
    removeFile(t, name);
    t.mkdir(std::string("work/") + name);
}

// Nothing ever writes to this FIFO, so an ordinary blocking open for reading would wait for ever.
// The case passes only if the viewer turns the file away without such a wait.
void replaceWithFifo(TempTree& t, const char* name) {
    removeFile(t, name);
    ::mkfifo(t.path(std::string("work/") + name).c_str(), 0644);
}

// With /dev/zero as the target, a read until the end of the file would never finish. The link must
// therefore be judged by what it points to.
void replaceWithLink(TempTree& t, const char* name, const char* target) {
    removeFile(t, name);
    t.symlink(target, std::string("work/") + name);
}

void makeUnreadable(TempTree& t, const char* name) { ::chmod(t.path(std::string("work/") + name).c_str(), 0); }

}  // namespace

TEST_F(DamagedDataTest, ATextureThatCannotBeUsedEndsStartUpWithExitCodeOneAndSaysWhy) {
    // The two huge claims sit on either side of a limit: 65535 x 65535 x 3 is about 12.9 billion
    // bytes, past the 4294967296 that 32 bits can count, while 65535 x 16384 x 4 = 4294901760 just
    // fits and is refused for its sides. Just 64 bytes of pixels follow either header, yet neither
    // message is about a short file, so the size has to be judged first. "Pixels cut short" lacks
    // a single byte of 12288.
    const std::vector<DamageCase> cases = {
        {"good files", [](TempTree&) {}, 0},
        {"room texture missing", [](TempTree& t) { removeFile(t, "Texture4.TGA"); }, 1,
         "texture Texture4.TGA: No such file or directory"},
        {"block texture missing", [](TempTree& t) { removeFile(t, "FTexture.TGA"); }, 1,
         "texture FTexture.TGA: No such file or directory"},
        {"65535 x 65535 claimed", [](TempTree& t) { replaceWith(t, "Texture4.TGA", tga(65535, 65535, 24, 64)); }, 1,
         "Texture4.TGA: more pixel bytes than 32 bits can count"},
        {"4 GB of 32-bit pixels claimed",
         [](TempTree& t) { replaceWith(t, "Texture4.TGA", tga(65535, 16384, 32, 64)); }, 1,
         "larger than the driver's largest texture"},
        // Whole, but one side past what the driver takes (llvmpipe: 16384).
        {"20000 x 1, complete", [](TempTree& t) { replaceWith(t, "FTexture.TGA", tga(20000, 1, 24, 20000 * 3)); }, 1,
         "FTexture.TGA: 20000 x 1 pixels is larger than the driver's largest texture"},
        {"pixels cut short", [](TempTree& t) { replaceWith(t, "FTexture.TGA", tga(64, 64, 24, 64 * 64 * 3 - 1)); }, 1,
         "FTexture.TGA: the file ends before its header or pixels do"},
        {"depth 16", [](TempTree& t) { replaceWith(t, "Texture4.TGA", tga(4, 4, 16, 4 * 4 * 2)); }, 1,
         "Texture4.TGA: pixel depth other than 24 or 32 bits"},
        {"depth 8", [](TempTree& t) { replaceWith(t, "FTexture.TGA", tga(4, 4, 8, 4 * 4)); }, 1,
         "FTexture.TGA: pixel depth"},
        {"run-length encoded",
         [](TempTree& t) {
             std::string rle = tga(4, 4, 24, 4 * 4 * 3);
             // Type 10 is run-length encoded true colour. Size and depth stay valid, so the type
             // alone must cause the refusal.
             rle[2] = 10;
             replaceWith(t, "Texture4.TGA", rle);
         },
         1, "Texture4.TGA: not an uncompressed true-colour TGA"},
        {"colour-mapped",
         [](TempTree& t) {
             std::string mapped = tga(4, 4, 24, 4 * 4 * 3);
             // Byte 1 says that a colour map is present and byte 2 = 1 that the pixels are indices
             // into it.
             mapped[1] = 1;
             mapped[2] = 1;
             replaceWith(t, "Texture4.TGA", mapped);
         },
         1, "Texture4.TGA: not an uncompressed true-colour TGA"},
        {"7 bytes", [](TempTree& t) { replaceWith(t, "Texture4.TGA", std::string("\0\0\2\0\0\0\0", 7)); }, 1,
         "Texture4.TGA: not an uncompressed"},
        {"empty", [](TempTree& t) { replaceWith(t, "FTexture.TGA", ""); }, 1, "FTexture.TGA: not an uncompressed"},
        // No level could be made of it: refused rather than left incomplete.
        {"header only, 0 x 0", [](TempTree& t) { replaceWith(t, "Texture4.TGA", tga(0, 0, 24, 0)); }, 1,
         "Texture4.TGA: the image has no pixels"},
        {"1 x 1, odd sizes",
         [](TempTree& t) {
             // Small sizes that must still load, one at each accepted depth. A row of the 3 x 5
             // image is 9 bytes, not a multiple of 4, so it would be read askew if GL took rows as
             // padded to 12.
             replaceWith(t, "Texture4.TGA", tga(1, 1, 32, 4));
             replaceWith(t, "FTexture.TGA", tga(3, 5, 24, 3 * 5 * 3));
         },
         0},
        {"random bytes", [](TempTree& t) { replaceWith(t, "Texture4.TGA", noise(5000, 7)); }, 1,
         "Texture4.TGA: not an uncompressed"},
        {"a folder", [](TempTree& t) { replaceWithFolder(t, "Texture4.TGA"); }, 1,
         "texture Texture4.TGA: not a regular file"},
        {"a FIFO", [](TempTree& t) { replaceWithFifo(t, "FTexture.TGA"); }, 1,
         "texture FTexture.TGA: not a regular file"},
        {"a link to /dev/zero", [](TempTree& t) { replaceWithLink(t, "Texture4.TGA", "/dev/zero"); }, 1,
         "texture Texture4.TGA: not a regular file"},
        {"unreadable", [](TempTree& t) { makeUnreadable(t, "Texture4.TGA"); }, 1,
         "texture Texture4.TGA: Permission denied", true},
    };
    runCases(cases, root);
}

// What the working folder holds under a data file's name but cannot be read
// as one must not hide the good copy in the data folder.
TEST_F(DamagedDataTest, OnlyAReadableRegularFileInTheWorkingFolderHidesTheDataFolder) {
    // A second complete set of good files, passed to runCases() in place of the empty folder, so
    // that a fallback can succeed.
    const std::string data = tree.mkdir("data");
    for (const char* name : {"Font.txt", "Texture4.TGA", "FTexture.TGA"})
        put("data/" + std::string(name), readFile(sourceDir() + "/assets/" + name));
    // Exit code 0 with no message means that the good copy was used silently. The last case marks
    // the limit: a file that can be read wins even if its content is bad, and start-up then fails.
    const std::vector<DamageCase> cases = {
        {"a folder", [](TempTree& t) { replaceWithFolder(t, "Texture4.TGA"); }, 0},
        {"a FIFO", [](TempTree& t) { replaceWithFifo(t, "FTexture.TGA"); }, 0},
        {"a link to /dev/zero", [](TempTree& t) { replaceWithLink(t, "Texture4.TGA", "/dev/zero"); }, 0},
        {"a folder for the font", [](TempTree& t) { replaceWithFolder(t, "Font.txt"); }, 0},
        {"unreadable", [](TempTree& t) { makeUnreadable(t, "FTexture.TGA"); }, 0, nullptr, true},
        // A readable regular file is taken even when it is bad.
        {"a bad regular file", [](TempTree& t) { replaceWith(t, "Texture4.TGA", noise(100, 3)); }, 1,
         "texture Texture4.TGA: not an uncompressed"},
    };
    runCases(cases, root, data);
}

// The counts come from the 94 printable ASCII characters after the space, '!' to '~'. With no
// glyph at all, '!' and 93 others are missing. "Rows end early" names 92, so 'A' counts as present
// although its rows are short; a header cut off before its end gives no glyph, and the count is 93
// again.
TEST_F(DamagedDataTest, ABadFontFileIsNoFailureButIsNamed) {
    const std::vector<DamageCase> cases = {
        {"missing", [](TempTree& t) { removeFile(t, "Font.txt"); }, 0,
         "font Font.txt: No such file or directory; the overlay stays empty"},
        // Read, but damaged: said, since it wins over the installed copy.
        {"empty", [](TempTree& t) { replaceWith(t, "Font.txt", ""); }, 0,
         "font Font.txt: damaged: no glyph for '!' and 93 other printable characters"},
        {"random bytes", [](TempTree& t) { replaceWith(t, "Font.txt", noise(64 * 1024, 11)); }, 0,
         "font Font.txt: damaged: no glyph for"},
        {"rows end early", [](TempTree& t) { replaceWith(t, "Font.txt", "A 9 9 0 1\n##\n#\n"); }, 0,
         "font Font.txt: damaged: no glyph for '!' and 92 other printable characters"},
        {"file ends inside a header", [](TempTree& t) { replaceWith(t, "Font.txt", "A 5 7 0"); }, 0,
         "font Font.txt: damaged: no glyph for '!' and 93 other"},
        {"a folder", [](TempTree& t) { replaceWithFolder(t, "Font.txt"); }, 0, "font Font.txt: not a regular file"},
        {"a FIFO", [](TempTree& t) { replaceWithFifo(t, "Font.txt"); }, 0, "font Font.txt: not a regular file"},
        {"a link to /dev/zero", [](TempTree& t) { replaceWithLink(t, "Font.txt", "/dev/zero"); }, 0,
         "font Font.txt: not a regular file"},
        {"unreadable", [](TempTree& t) { makeUnreadable(t, "Font.txt"); }, 0, "font Font.txt: Permission denied", true},
        // Sparse: a gigabyte that takes no disk, refused before it is read.
        {"1 GiB",
         [](TempTree& t) {
             // Makes an empty file first, which truncate then stretches to 2^30 bytes, 64 times
             // the 16 MiB limit.
             replaceWith(t, "Font.txt", "");
             EXPECT_EQ(::truncate(t.path("work/Font.txt").c_str(), off_t(1) << 30), 0);
         },
         0, "font Font.txt: larger than 16 MiB"},
    };
    runCases(cases, root);
}

// No root is given on the command line, so the file is really consulted. Whatever it holds, the
// viewer must end with 0, write its picture and print no message of its own.
TEST_F(DamagedDataTest, ABadPathCfgIsNoFailure) {
    // The newline ends the good path, so the noise that follows in one case falls on later lines.
    const std::string rootLine = root + "\n";
    const std::vector<DamageCase> cases = {
        {"missing", [](TempTree&) {}, 0},
        {"a folder", [](TempTree& t) { t.mkdir("work/Path.cfg"); }, 0},
        {"empty", [](TempTree& t) { replaceWith(t, "Path.cfg", ""); }, 0},
        {"binary", [](TempTree& t) { replaceWith(t, "Path.cfg", noise(4096, 3)); }, 0},
        {"10 MB in one line", [](TempTree& t) { replaceWith(t, "Path.cfg", std::string(10 << 20, 'x')); }, 0},
        {"10 MB after a good line",
         [rootLine](TempTree& t) { replaceWith(t, "Path.cfg", rootLine + noise(10 << 20, 5)); }, 0},
        {"a FIFO", [](TempTree& t) { replaceWithFifo(t, "Path.cfg"); }, 0},
        {"a link to /dev/zero", [](TempTree& t) { replaceWithLink(t, "Path.cfg", "/dev/zero"); }, 0},
        {"unreadable",
         [rootLine](TempTree& t) {
             // Written before the mode is taken away, since afterwards an ordinary user could no
             // longer open the file for writing.
             replaceWith(t, "Path.cfg", rootLine);
             makeUnreadable(t, "Path.cfg");
         },
         0, nullptr, true},
    };
    runCases(cases, "");
}
