// FileKind: names of every family, case, versioned libraries, names
// without an extension and the executable bit; words and colours.
#include "world/FileKind.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The table fixes the order of the rules. A known whole name comes before the extension, so
// CMakeLists.txt is source code although .txt is a document. A known extension, in either case,
// comes before the executable bit, which only decides for names that remain, such as ls or
// data.weird. A library may carry numbers after .so, but not a word or a bare dot, and a last
// extension such as .gz still wins. A leading dot starts no extension.
TEST(FileKindTest, NamesFallIntoTheirFamilies) {
    const struct {
        // A std::string, since one entry is built at run time with a 40-letter extension.
        std::string name;
        bool executable;
        FileKind kind;
    } cases[] = {
        {"holiday.JPG", false, FileKind::Image},
        {"icon.svg", false, FileKind::Image},
        {"song.flac", false, FileKind::AudioVideo},
        {"Film.MKV", false, FileKind::AudioVideo},
        {"backup.tar.gz", false, FileKind::Archive},
        {"pool.deb", false, FileKind::Archive},
        {"main.cpp", false, FileKind::SourceCode},
        {"build.sh", true, FileKind::SourceCode},  // a known extension outweighs the mode bit
        {"Makefile", false, FileKind::SourceCode},
        {"CMakeLists.txt", false, FileKind::SourceCode},
        {"notes.txt", false, FileKind::Document},
        {"manual.PDF", false, FileKind::Document},
        {"README", false, FileKind::Document},
        {"libc.so", false, FileKind::Program},
        {"libstdc++.so.6.0.30", false, FileKind::Program},
        {"ld-linux-x86-64.so.2", false, FileKind::Program},
        {"libfoo.so.1.gz", false, FileKind::Archive},
        {"setup.exe", false, FileKind::Program},
        {"photo.png", true, FileKind::Image},  // FAT mounts mark every file executable
        {"ls", true, FileKind::Program},
        {"ls", false, FileKind::Other},
        {"data.weird", true, FileKind::Program},
        {"data.weird", false, FileKind::Other},
        {".bashrc", false, FileKind::Other},
        {".png", false, FileKind::Other},  // a hidden file named png, no extension
        {"trailing.", false, FileKind::Other},
        {"not.so.fast", false, FileKind::Other},
        {"libbar.so.", false, FileKind::Other},
        {"", false, FileKind::Other},
        {"x." + std::string(40, 'p'), false, FileKind::Other},
        {std::string("bin\xff.PNG"), false, FileKind::Image},  // raw bytes before the extension
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileKindOf(c.name, c.executable), c.kind) << c.name << (c.executable ? " (executable)" : "");
}

TEST(FileKindTest, EveryFamilyHasItsOwnWordsAndColour) {
    for (int a = 0; a < kFileKindCount; ++a) {
        // Fatal, because strlen on the next line must not be given a null pointer.
        ASSERT_NE(fileKindName(FileKind(a)), nullptr);
        EXPECT_GT(std::strlen(fileKindName(FileKind(a))), 0u) << a;
        // Comparing only with lower numbers covers each pair once and never a family with itself.
        for (int b = 0; b < a; ++b) {
            EXPECT_STRNE(fileKindName(FileKind(a)), fileKindName(FileKind(b)));
            const float* p = fileKindColour(FileKind(a));
            const float* q = fileKindColour(FileKind(b));
            // One differing component is enough for two colours to count as distinct.
            EXPECT_TRUE(p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) << a << " " << b;
        }
    }
    EXPECT_STREQ(fileKindName(FileKind::Program), "programs and libraries");
    EXPECT_STREQ(fileKindName(FileKind::AudioVideo), "audio and video");
    // A value past the last family gets a usable name instead of reading outside a table.
    EXPECT_STREQ(fileKindName(FileKind(99)), "other");
    // This compares addresses: a negative kind must return the very array used for Other, not just
    // equal components.
    EXPECT_EQ(fileKindColour(FileKind(-1)), fileKindColour(FileKind::Other));
}

}  // namespace
