// The settings file: its text read and refused whole when damaged, written
// through a renamed temporary file, and the remembered values by name.
#include "app/SettingsFile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/RememberedSettings.h"
#include "support/TempTree.h"

namespace {

// Binary mode keeps the bytes as they are. A file that can't be opened reads as an empty string,
// not as an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces what the file held, but makes no folders. The stream closes on return, so the text is
// on hand for the next read.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The names come in whatever order readdir() gives, so a comparison with a list of several names
// would need sorting first. A folder that can't be opened gives an empty list.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        // The entry may be overwritten by the next readdir() call, so its name is copied into the
        // vector at once.
        while (const dirent* e = ::readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        ::closedir(dir);
    }
    return names;
}

}  // namespace

TEST(SettingsFileTest, ReadsKeysAndValuesSkippingCommentsAndBlankLines) {
    SettingsFile file;
    // Mixes the spacings a hand-edited file can have: a missing space after the equals sign, a
    // CRLF ending, trailing blanks and a leading tab. Blanks around key and value go, those inside
    // a value stay, as in "x y".
    ASSERT_TRUE(
        file.parse("# comment\n\n  frame_rate =off\r\nwindow_size= 800x600  \n\tnames = on\nfuture_key = x y\n"))
        << file.problem();
    // find() returns a null pointer for a key that isn't there, so this must hold before the lines
    // below dereference it.
    ASSERT_TRUE(file.find("frame_rate"));
    EXPECT_EQ(*file.find("frame_rate"), "off");
    EXPECT_EQ(*file.find("window_size"), "800x600");
    EXPECT_EQ(*file.find("names"), "on");
    // The parser keeps keys it has no meaning for; which names count is settled later, in
    // RememberedSettings.
    EXPECT_EQ(*file.find("future_key"), "x y");
    EXPECT_EQ(file.find("floor"), nullptr);
    EXPECT_TRUE(SettingsFile().parse(""));
}

TEST(SettingsFileTest, ADamagedFileIsRefusedWholeSayingWhichLine) {
    struct Case {
        const char* what;
        std::string text;
        const char* line;  // the start of problem()
    };
    // The strings with NUL bytes give their length, 12 and 9, since a plain literal would end at
    // the first NUL. The oversized text is one long comment, which would be accepted if it were
    // not one byte over the limit.
    const Case cases[] = {
        {"no equals sign", "frame_rate = off\nnames on\n", "line 2:"},
        {"no key", " = on\n", "line 1:"},
        {"a capital in the key", "Frame_rate = off\n", "line 1:"},
        {"a space in the key", "frame rate = off\n", "line 1:"},
        {"a key twice", "names = on\nfloor = off\nnames = off\n", "line 3:"},
        {"a NUL byte", std::string("names = o\0n\n", 12), "line 1:"},
        {"an escape", "names = \x1b[31mon\n", "line 1:"},
        {"binary",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0",
                     9),
         "line 1:"},
        {"too large", std::string(SettingsFile::kMostBytes + 1, '#'), "line 1:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsFile file;
        EXPECT_FALSE(file.parse(c.text));
        // rfind() with position 0 looks at the start of the string alone, so 0 means that
        // problem() begins with the expected line number.
        EXPECT_EQ(file.problem().rfind(c.line, 0), 0u) << file.problem();
        EXPECT_TRUE(file.empty()) << "nothing of a damaged file is kept";
    }
}

TEST(SettingsFileTest, AMissingFileIsNoDamageAnUnreadableOneIs) {
    TempTree tree;
    SettingsFile file;
    // Neither the file nor its folder exists: the state before the first write, read as empty
    // settings.
    EXPECT_TRUE(file.read(tree.path("absent/settings")));
    EXPECT_TRUE(file.empty());
    EXPECT_FALSE(file.read(tree.mkdir("a-folder")));
    EXPECT_FALSE(file.problem().empty());
    writeFile(tree.path("unreadable"), "names = on\n");
    ::chmod(tree.path("unreadable").c_str(), 0);
    // Root can read a file whatever its mode bits say, so the refusal can be expected of other
    // users only.
    if (::geteuid() != 0) {
        EXPECT_FALSE(file.read(tree.path("unreadable")));
        EXPECT_FALSE(file.problem().empty());
    }
    writeFile(tree.path("big"), std::string(SettingsFile::kMostBytes * 2, 'x'));
    EXPECT_FALSE(file.read(tree.path("big")));
}

// The folder and its parent are made; the file is replaced whole, with no
// temporary file left beside it; what write() wrote reads back the same.
TEST(SettingsFileTest, WriteMakesTheFolderAndReplacesTheFileWhole) {
    TempTree tree;
    // Neither config nor kelvane exists yet; write() has to make both.
    const std::string path = tree.path("config/kelvane/settings");
    SettingsFile file;
    file.set("names", "on");
    file.set("window_size", "800x600");
    // Setting a key again replaces its value. Two lines for "names" would make the read below
    // fail, since a repeated key counts as damage.
    file.set("names", "off");
    ASSERT_TRUE(file.write(path)) << file.problem();
    SettingsFile again;
    ASSERT_TRUE(again.read(path)) << again.problem();
    EXPECT_EQ(again.text(), file.text());
    EXPECT_EQ(*again.find("names"), "off");

    // Longer than the new text, so that anything left of the old contents would show in the
    // comparison.
    writeFile(path, std::string(5000, '#'));
    ASSERT_TRUE(file.write(path)) << file.problem();
    EXPECT_EQ(readFile(path), file.text());
    EXPECT_EQ(namesIn(tree.path("config/kelvane")), std::vector<std::string>{"settings"});

    // A file where the folder should be: one line of why, nothing written.
    writeFile(tree.path("blocked"), "");
    // "blocked" is a file, so no folder can be made beneath it, and write() must report that
    // through problem().
    EXPECT_FALSE(file.write(tree.path("blocked/kelvane/settings")));
    EXPECT_FALSE(file.problem().empty());
}

TEST(RememberedSettingsTest, KnownKeysTakeTheirValuesAndBadValuesChangeNothing) {
    RememberedSettings remembered;
    SettingsFile file;
    std::string problem;
    // "yes" is taken as well as "on", and the unknown key "other" is passed over without a
    // problem.
    ASSERT_TRUE(file.parse("frame_rate = off\nnames = yes\nroom_speed = on\nwindow_size = 1280x960\nother = 3\n"));
    ASSERT_TRUE(remembered.takeFrom(file, problem)) << problem;
    EXPECT_FALSE(remembered.flags.showFps);
    EXPECT_TRUE(remembered.flags.showNames);
    EXPECT_TRUE(remembered.flags.showCameraInfo) << "not in the file: as it was";
    EXPECT_TRUE(remembered.roomSpeed);
    EXPECT_EQ(remembered.windowWidth, 1280);
    EXPECT_EQ(remembered.windowHeight, 960);

    // Well-formed lines with values that don't fit: an unknown word, nothing at all, and sizes
    // with a part missing, a part too many, a zero, too large a number, a minus sign or inner
    // spaces.
    const char* const bad[] = {"names = maybe\n",          "floor = \n",
                               "window_size = 640\n",      "window_size = 640x480x2\n",
                               "window_size = 0x480\n",    "window_size = 99999x480\n",
                               "window_size = -640x480\n", "window_size = 640 x 480\n"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        RememberedSettings defaults;
        // Parsing succeeds because the form is right; the value is judged in takeFrom(). The same
        // SettingsFile is used throughout, so parse() must drop the previous text: window_size
        // comes six times in a row.
        ASSERT_TRUE(file.parse(text));
        // Emptied so that the message checked below comes from this call.
        problem.clear();
        EXPECT_FALSE(defaults.takeFrom(file, problem));
        EXPECT_FALSE(problem.empty());
        EXPECT_EQ(defaults.windowWidth, kWindowWidth);
        EXPECT_TRUE(defaults.flags.portalStencil);
        EXPECT_FALSE(defaults.flags.showNames);
    }
}

// What a run changed is written as it is now; what it left alone keeps the
// file's value, so an option for one run (it set the start) stays out.
TEST(RememberedSettingsTest, OnlyWhatARunChangedReplacesTheFilesValues) {
    // Three states take part: what the file said, what the run started with after its options, and
    // what it has now. A setting that is equal in the last two is written from the first.
    RememberedSettings fromFile;
    fromFile.flags.showFps = false;
    RememberedSettings atStart = fromFile;
    atStart.flags.sizeLayout = true;  // --size-layout
    atStart.windowWidth = 1000;       // a size option
    RememberedSettings now = atStart;
    now.flags.showNames = true;  // N
    now.flags.showFps = true;    // F
    SettingsFile file;
    ASSERT_TRUE(file.parse("later_key = kept\n"));
    fromFile.putInto(file, atStart, now);
    EXPECT_EQ(*file.find("later_key"), "kept");
    EXPECT_EQ(*file.find("names"), "on");
    EXPECT_EQ(*file.find("frame_rate"), "on");
    // On at the start and still on, so the run did not change it, and the file's own "off" is
    // written. The width of 1000 likewise gives way to 640x480.
    EXPECT_EQ(*file.find("size_layout"), "off");
    EXPECT_EQ(*file.find("window_size"), "640x480");
    EXPECT_EQ(*file.find("floor"), "on");

    now.windowWidth = 20;  // resized smaller than a file may say
    now.windowHeight = 900;
    // Now the width differs from the start, 20 against 1000, so the present size is written. The
    // width is raised to the smallest side and the height of 900 stays, which lets takeFrom()
    // accept the line below.
    fromFile.putInto(file, atStart, now);
    EXPECT_EQ(*file.find("window_size"), std::to_string(kSmallestWindowSide) + "x900");

    // Written and read again, the values come back.
    RememberedSettings back;
    std::string problem;
    SettingsFile reread;
    ASSERT_TRUE(reread.parse(file.text()));
    ASSERT_TRUE(back.takeFrom(reread, problem)) << problem;
    EXPECT_TRUE(back.flags.showNames);
    EXPECT_EQ(back.windowWidth, kSmallestWindowSide);
}

// Both variables come in as arguments, so the cases don't depend on the environment of the test
// run.
TEST(RememberedSettingsTest, ThePathFollowsXdgConfigHomeThenHome) {
    EXPECT_EQ(settingsPath("/x/conf", "/home/p"), "/x/conf/kelvane/settings");
    EXPECT_EQ(settingsPath(nullptr, "/home/p"), "/home/p/.config/kelvane/settings");
    EXPECT_EQ(settingsPath("/x/conf/", "/home/p/"), "/x/conf/kelvane/settings");
    EXPECT_EQ(settingsPath(nullptr, "/home/p//"), "/home/p/.config/kelvane/settings");
    // An empty or relative XDG_CONFIG_HOME counts as not set, and HOME is used instead.
    EXPECT_EQ(settingsPath("", "/home/p"), "/home/p/.config/kelvane/settings");
    EXPECT_EQ(settingsPath("relative/conf", "/home/p"), "/home/p/.config/kelvane/settings");
    // With no usable folder the path is empty, which callers must tell apart from a real one.
    EXPECT_EQ(settingsPath(nullptr, nullptr), "");
    EXPECT_EQ(settingsPath(nullptr, ""), "");
}
