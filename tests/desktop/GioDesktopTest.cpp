// The desktop's machinery through GIO, with a private HOME and XDG folders
// so nothing reaches a real trash, application or file manager: the trash
// holds the file with its .trashinfo, and without a session bus or a
// handler each action says why and leaves the file alone. Each runs in a
// fresh process, since GLib reads the XDG folders once per process.
#include "desktop/GioDesktop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/FreshProcess.h"
#include "support/TempTree.h"

namespace {

bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The private desktop: HOME, data, config and runtime folders in the tree,
// no session bus, no system-wide applications.
void usePrivateDesktop(const TempTree& tree) {
    ::setenv("HOME", tree.path("home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", tree.path("home/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", tree.path("home/config").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", tree.path("home/system").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", tree.path("home/system").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", tree.path("home/run").c_str(), 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("DISPLAY");
    ::setenv("GIO_USE_VFS", "local", 1);  // no desktop file system modules either
}

}  // namespace

TEST(GioDesktopTest, TrashMovesTheFileIntoThePrivateTrashWithItsInfo) {
    expectZeroInFreshProcess([] {
        TempTree tree;
        tree.mkdir("home");
        tree.mkdir("home/data");
        tree.mkdir("files");
        tree.file("files/big.bin", 4096);
        usePrivateDesktop(tree);
        GioDesktop desktop;
        std::string why;
        if (!desktop.moveToTrash(tree.path("files/big.bin"), why)) {
            std::fprintf(stderr, "trash refused: %s\n", why.c_str());
            return 1;
        }
        const std::string trash = tree.path("home/data/Trash/");
        if (exists(tree.path("files/big.bin")) || !exists(trash + "files/big.bin")) {
            std::fprintf(stderr, "the file is not in %sfiles/\n", trash.c_str());
            return 1;
        }
        std::ifstream info(trash + "info/big.bin.trashinfo");
        std::stringstream text;
        text << info.rdbuf();
        if (text.str().find("[Trash Info]") == std::string::npos ||
            text.str().find("Path=" + tree.path("files/big.bin")) == std::string::npos) {
            std::fprintf(stderr, "trashinfo: %s\n", text.str().c_str());
            return 1;
        }
        return 0;
    });
}

TEST(GioDesktopTest, WithoutASessionOpenAndShowSayWhyAndLeaveTheFile) {
    expectZeroInFreshProcess([] {
        TempTree tree;
        tree.mkdir("home");
        tree.mkdir("home/run");
        tree.file("plain.txt", 10);
        usePrivateDesktop(tree);
        if (sessionBusReachable()) {
            std::fprintf(stderr, "a session bus is reachable in the private desktop\n");
            return 1;
        }
        GioDesktop desktop;
        std::string why;
        if (desktop.showInFileManager(tree.path("plain.txt"), why) || why.find("D-Bus") == std::string::npos) {
            std::fprintf(stderr, "show: %s\n", why.c_str());
            return 1;
        }
        why.clear();
        if (desktop.open(tree.path("plain.txt"), why) || why.empty()) {
            std::fprintf(stderr, "open went ahead without a handler\n");
            return 1;
        }
        return exists(tree.path("plain.txt")) ? 0 : 1;
    });
}
