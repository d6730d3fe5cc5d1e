// The root folder: from the command line when one was given, else the first
// line of "Path.cfg" in the working folder, else the working folder itself.
#include "app/RootPath.h"

#include <cstdio>
#include <cstring>
#include "platform/RegularFile.h"

namespace {

// Copies "./" - the working folder, for a missing or empty "Path.cfg".
void useWorkingFolder(char rootPath[256]) { std::strcpy(rootPath, "./"); }

}  // namespace

std::string rootFolder(const std::string& folder) {
    if (!folder.empty()) return folder.back() == '/' ? folder : folder + '/';
    char rootPath[256];
    readRootPath(rootPath);
    return rootPath;
}

// The first line is read byte by byte: a binary or huge file gives at most
// 255 bytes; a folder, FIFO or device named "Path.cfg" counts as missing. A
// CR that ends the line (a file written with CR LF) is not part of the path;
// one inside the line is kept, as are blanks.
void readRootPath(char rootPath[256]) {
    std::FILE* file = openRegularFile("Path.cfg");
    if (!file) {
        useWorkingFolder(rootPath);
        return;
    }
    size_t length = 0;
    while (length < 255) {
        int c = std::fgetc(file);
        if (c == EOF || c == '\n') break;
        if (c == '\r') {
            const int next = std::fgetc(file);
            if (next == EOF || next == '\n') break;
            std::ungetc(next, file);
        }
        rootPath[length++] = char(c);
    }
    rootPath[length] = 0;
    std::fclose(file);
    if (rootPath[0] == 0) useWorkingFolder(rootPath);
}
