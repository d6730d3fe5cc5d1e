// FileKind: the family a file belongs to for the size layout's colours,
// told from its name's extension (case-insensitive) and, where the caller
// knows it, its executable mode bit. A handful of families that people
// tell apart at a glance on a full disk, each with a colour and a legend
// name.
#pragma once

#include <string_view>

enum class FileKind {
    Image,
    AudioVideo,
    Archive,
    SourceCode,
    Document,
    Program,  // programs and libraries, compiled or packed for running
    Other,
};

// Families, Other included.
constexpr int kFileKindCount = 7;

// The family of a file named `name` (the last path component, raw bytes).
// The extension decides when it is a known one, so an image with the
// executable bit from a FAT mount stays an image; a versioned library
// ("libz.so.1.3") counts as a program; a few build files are known by whole
// name. An executable file of no known family counts as a program.
FileKind fileKindOf(std::string_view name, bool executable = false);

// The legend's words for a family: "images", "audio and video", ...
const char* fileKindName(FileKind kind);
// RGB 0..1 of a family; every family has its own.
const float* fileKindColour(FileKind kind);
