// InfoLine: what the crosshair points at, in words.
#include "app/InfoLine.h"

#include <cctype>

#include "scan/FolderTotals.h"
#include "scan/SizeText.h"
#include "scan/TreeIndex.h"
#include "world/Room.h"

namespace {

// Turns a pick into one line of text. describePick checks the pick against its room; a block's
// file is then worded from its own entry, and an opening's folder by folderWords, which takes
// totals from the index when there is one and from the built child room otherwise. File types come
// from a table searched by lower-cased extension. An empty string means that there is nothing to
// describe.
struct KnownType {
    const char* extension;  // lower case, without the dot
    const char* type;
};

// Common extensions on a Linux disk; the rest are named by their extension.
const KnownType kKnownTypes[] = {
    {"txt", "text"},         {"md", "Markdown text"},   {"c", "C source"},         {"h", "C/C++ header"},
    {"cpp", "C++ source"},   {"cc", "C++ source"},      {"hpp", "C++ header"},     {"py", "Python script"},
    {"sh", "shell script"},  {"rs", "Rust source"},     {"go", "Go source"},       {"js", "JavaScript"},
    {"java", "Java source"}, {"html", "HTML page"},     {"css", "style sheet"},    {"json", "JSON data"},
    {"xml", "XML data"},     {"yaml", "YAML data"},     {"yml", "YAML data"},      {"toml", "TOML data"},
    {"csv", "CSV table"},    {"pdf", "PDF document"},   {"png", "PNG image"},      {"jpg", "JPEG image"},
    {"jpeg", "JPEG image"},  {"gif", "GIF image"},      {"svg", "SVG image"},      {"tga", "TGA image"},
    {"mp3", "MP3 audio"},    {"ogg", "Ogg audio"},      {"wav", "WAV audio"},      {"flac", "FLAC audio"},
    {"mp4", "MP4 video"},    {"mkv", "Matroska video"}, {"zip", "ZIP archive"},    {"gz", "gzip archive"},
    {"xz", "xz archive"},    {"tar", "tar archive"},    {"deb", "Debian package"}, {"so", "shared library"},
    {"a", "static library"}, {"o", "object file"},      {"conf", "configuration"}, {"cfg", "configuration"},
    {"log", "log"},          {"1", "manual page"},
};

// Drops one trailing slash, then cuts after the slash before it: "usr/share/" gives "share". A
// path without a slash comes back whole, and "/" gives an empty name.
std::string lastName(const std::string& path) {
    size_t end = path.size();
    if (end > 0 && path[end - 1] == '/') --end;
    // The test for 0 keeps end - 1 from wrapping round when nothing is left before the slash.
    const size_t slash = end == 0 ? std::string::npos : path.rfind('/', end - 1);
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(start, end - start);
}

// The size as the line writes it: disk usage says so.
std::string sizeWords(uint64_t bytes, SizeMeasure measure) {
    return humanSize(bytes) + (measure == SizeMeasure::DiskUsage ? " on disk" : "");
}

std::string folderWords(const Portal& portal, const std::string& rootPath, const TreeIndex* index,
                        SizeMeasure measure) {
    const std::string& path = portal.path();
    std::string line = lastName(path) + "/  folder";
    if (index) {
        if (!index->finished()) return line + "  scanning";
        FolderTotals totals;
        // The index is asked for the path below the root: with root "/data/", "/data/src/" becomes
        // "src/". A path that does not begin with the root is passed whole.
        const std::string relative =
            path.compare(0, rootPath.size(), rootPath) == 0 ? path.substr(rootPath.size()) : path;
        const uint32_t id = index->folderAt(relative);
        if (id != TreeIndex::kNoFolder && index->totals(id, totals))
            return line + "  " + sizeWords(totals.bytesBy(measure), measure) + " in " + groupedNumber(totals.files) +
                   " files, " + groupedNumber(totals.folders) + " folders";
        return line + "  not read";
    }
    // Without an index only the child room's own level is summed, hence "files here"; what lies in
    // deeper folders is not in the figure.
    if (!portal.hasChildRoom()) return line + "  not read yet";
    const Room& child = *portal.childRoom();
    uint64_t bytes = 0;
    for (const DirEntry& file : child.files()) bytes += file.bytesBy(measure);
    return line + "  " + sizeWords(bytes, measure) + " in " + groupedNumber(child.files().size()) + " files here, " +
           groupedNumber(child.portals().size()) + " folders";
}

}  // namespace

std::string fileTypeOf(const std::string& name) {
    // Only the part after the last dot counts: "backup.tar.GZ" is looked up as "gz" and gives
    // "gzip archive". ".profile" and "notes." both give "file".
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return "file";
    std::string extension = name.substr(dot + 1);
    // The cast is needed because tolower is undefined for negative values, which bytes above 0x7F
    // have where char is signed.
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const KnownType& known : kKnownTypes)
        if (extension == known.extension) return known.type;
    // No row matched, so the extension itself becomes the type: "Xyz" and "xyz" both end as "XYZ
    // file".
    for (char& c : extension) c = char(std::toupper(static_cast<unsigned char>(c)));
    return extension + " file";
}

std::string describePick(const PickResult& pick, const std::string& rootPath, const TreeIndex* index,
                         SizeMeasure measure) {
    // A negative index has to be turned away before the cast to size_t would make it a huge
    // number.
    if (!pick.room || pick.index < 0) return std::string();
    const Room& room = *pick.room;
    const size_t i = size_t(pick.index);
    // An index past the end of the room's list falls through to the empty string, here and for
    // blocks.
    if (pick.kind == PickKind::Opening && i < room.portals().size())
        return folderWords(room.portals()[i], rootPath, index, measure);
    if (pick.kind == PickKind::Block && i < room.files().size()) {
        const DirEntry& file = room.files()[i];
        const std::string name(file.name);
        return name + "  " + fileTypeOf(name) + "  " + sizeWords(file.bytesBy(measure), measure);
    }
    return std::string();
}
