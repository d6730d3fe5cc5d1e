// FileKind: the table of extensions and names behind each family, and the
// families' colours and words.
#include "world/FileKind.h"

#include <string>
#include <unordered_map>

namespace {

// Sorts a file name into a family by looking its lower-cased text up in hash tables built from the
// constant arrays below, and turns a family into its legend words and colour. A lookup tries the
// whole name first, then the text after the last dot, then the versioned library pattern, and ends
// at a fallback that depends on the executable flag. The tables are built on the first lookup and
// only read after that. The words and colours sit in arrays indexed by the enum's integer value,
// so those arrays and the enum must keep the same order.
struct KnownName {
    // Lookups lower-case the caller's text but not this one, so an entry with a capital letter
    // would never match.
    const char* name;  // lower case; an extension without its dot, or a whole name
    FileKind kind;
};

// Extensions common on Linux disks, in home folders and in source trees.
const KnownName kExtensions[] = {
    // Images, raster and vector, camera raw included.
    {"png", FileKind::Image},
    {"jpg", FileKind::Image},
    {"jpeg", FileKind::Image},
    {"gif", FileKind::Image},
    {"bmp", FileKind::Image},
    {"tga", FileKind::Image},
    {"tif", FileKind::Image},
    {"tiff", FileKind::Image},
    {"webp", FileKind::Image},
    {"avif", FileKind::Image},
    {"heic", FileKind::Image},
    {"jxl", FileKind::Image},
    {"svg", FileKind::Image},
    {"svgz", FileKind::Image},
    {"ico", FileKind::Image},
    {"icns", FileKind::Image},
    {"xpm", FileKind::Image},
    {"xbm", FileKind::Image},
    {"ppm", FileKind::Image},
    {"pgm", FileKind::Image},
    {"pbm", FileKind::Image},
    {"pnm", FileKind::Image},
    {"psd", FileKind::Image},
    {"xcf", FileKind::Image},
    {"exr", FileKind::Image},
    {"hdr", FileKind::Image},
    {"dng", FileKind::Image},
    {"cr2", FileKind::Image},
    {"nef", FileKind::Image},
    {"arw", FileKind::Image},
    // Sound and moving pictures.
    {"mp3", FileKind::AudioVideo},
    {"ogg", FileKind::AudioVideo},
    {"oga", FileKind::AudioVideo},
    {"opus", FileKind::AudioVideo},
    {"wav", FileKind::AudioVideo},
    {"flac", FileKind::AudioVideo},
    {"aac", FileKind::AudioVideo},
    {"m4a", FileKind::AudioVideo},
    {"wma", FileKind::AudioVideo},
    {"aiff", FileKind::AudioVideo},
    {"mid", FileKind::AudioVideo},
    {"midi", FileKind::AudioVideo},
    {"mp4", FileKind::AudioVideo},
    {"m4v", FileKind::AudioVideo},
    {"mkv", FileKind::AudioVideo},
    {"webm", FileKind::AudioVideo},
    {"avi", FileKind::AudioVideo},
    {"mov", FileKind::AudioVideo},
    {"wmv", FileKind::AudioVideo},
    {"mpg", FileKind::AudioVideo},
    {"mpeg", FileKind::AudioVideo},
    {"ogv", FileKind::AudioVideo},
    {"flv", FileKind::AudioVideo},
    {"3gp", FileKind::AudioVideo},
    {"vob", FileKind::AudioVideo},
    // Archives, compressed files, packages and disk images.
    {"zip", FileKind::Archive},
    {"gz", FileKind::Archive},
    {"tgz", FileKind::Archive},
    {"bz2", FileKind::Archive},
    {"tbz2", FileKind::Archive},
    {"xz", FileKind::Archive},
    {"txz", FileKind::Archive},
    {"zst", FileKind::Archive},
    {"lz4", FileKind::Archive},
    {"lzma", FileKind::Archive},
    {"lz", FileKind::Archive},
    {"z", FileKind::Archive},
    {"7z", FileKind::Archive},
    {"rar", FileKind::Archive},
    {"tar", FileKind::Archive},
    {"cpio", FileKind::Archive},
    {"deb", FileKind::Archive},
    {"rpm", FileKind::Archive},
    {"apk", FileKind::Archive},
    {"jar", FileKind::Archive},
    {"whl", FileKind::Archive},
    {"gem", FileKind::Archive},
    {"snap", FileKind::Archive},
    {"squashfs", FileKind::Archive},
    {"iso", FileKind::Archive},
    {"img", FileKind::Archive},
    {"dmg", FileKind::Archive},
    {"cab", FileKind::Archive},
    // Source code, scripts and build descriptions.
    {"c", FileKind::SourceCode},
    {"h", FileKind::SourceCode},
    {"cc", FileKind::SourceCode},
    {"cpp", FileKind::SourceCode},
    {"cxx", FileKind::SourceCode},
    {"hh", FileKind::SourceCode},
    {"hpp", FileKind::SourceCode},
    {"hxx", FileKind::SourceCode},
    {"inl", FileKind::SourceCode},
    {"ipp", FileKind::SourceCode},
    {"py", FileKind::SourceCode},
    {"pyi", FileKind::SourceCode},
    {"rs", FileKind::SourceCode},
    {"go", FileKind::SourceCode},
    {"js", FileKind::SourceCode},
    {"mjs", FileKind::SourceCode},
    {"cjs", FileKind::SourceCode},
    {"ts", FileKind::SourceCode},
    {"tsx", FileKind::SourceCode},
    {"jsx", FileKind::SourceCode},
    {"java", FileKind::SourceCode},
    {"kt", FileKind::SourceCode},
    {"scala", FileKind::SourceCode},
    {"cs", FileKind::SourceCode},
    {"swift", FileKind::SourceCode},
    {"m", FileKind::SourceCode},
    {"mm", FileKind::SourceCode},
    {"rb", FileKind::SourceCode},
    {"pl", FileKind::SourceCode},
    {"pm", FileKind::SourceCode},
    {"php", FileKind::SourceCode},
    {"lua", FileKind::SourceCode},
    {"sh", FileKind::SourceCode},
    {"bash", FileKind::SourceCode},
    {"zsh", FileKind::SourceCode},
    {"fish", FileKind::SourceCode},
    {"r", FileKind::SourceCode},
    {"jl", FileKind::SourceCode},
    {"hs", FileKind::SourceCode},
    {"ml", FileKind::SourceCode},
    {"el", FileKind::SourceCode},
    {"scm", FileKind::SourceCode},
    {"lisp", FileKind::SourceCode},
    {"clj", FileKind::SourceCode},
    {"ex", FileKind::SourceCode},
    {"erl", FileKind::SourceCode},
    {"vim", FileKind::SourceCode},
    {"sql", FileKind::SourceCode},
    {"s", FileKind::SourceCode},
    {"asm", FileKind::SourceCode},
    {"f90", FileKind::SourceCode},
    {"zig", FileKind::SourceCode},
    {"dart", FileKind::SourceCode},
    {"glsl", FileKind::SourceCode},
    {"cu", FileKind::SourceCode},
    {"proto", FileKind::SourceCode},
    {"css", FileKind::SourceCode},
    {"scss", FileKind::SourceCode},
    {"cmake", FileKind::SourceCode},
    {"mk", FileKind::SourceCode},
    {"tcl", FileKind::SourceCode},
    {"awk", FileKind::SourceCode},
    // Documents, text and data to read.
    {"txt", FileKind::Document},
    {"md", FileKind::Document},
    {"rst", FileKind::Document},
    {"adoc", FileKind::Document},
    {"org", FileKind::Document},
    {"tex", FileKind::Document},
    {"pdf", FileKind::Document},
    {"ps", FileKind::Document},
    {"eps", FileKind::Document},
    {"dvi", FileKind::Document},
    {"djvu", FileKind::Document},
    {"epub", FileKind::Document},
    {"html", FileKind::Document},
    {"htm", FileKind::Document},
    {"xhtml", FileKind::Document},
    {"doc", FileKind::Document},
    {"docx", FileKind::Document},
    {"odt", FileKind::Document},
    {"rtf", FileKind::Document},
    {"xls", FileKind::Document},
    {"xlsx", FileKind::Document},
    {"ods", FileKind::Document},
    {"ppt", FileKind::Document},
    {"pptx", FileKind::Document},
    {"odp", FileKind::Document},
    {"csv", FileKind::Document},
    {"tsv", FileKind::Document},
    {"json", FileKind::Document},
    {"xml", FileKind::Document},
    {"yaml", FileKind::Document},
    {"yml", FileKind::Document},
    {"toml", FileKind::Document},
    {"ini", FileKind::Document},
    {"conf", FileKind::Document},
    {"cfg", FileKind::Document},
    {"log", FileKind::Document},
    {"info", FileKind::Document},
    // Programs, libraries and compiled code.
    {"so", FileKind::Program},
    {"a", FileKind::Program},
    {"o", FileKind::Program},
    {"ko", FileKind::Program},
    {"la", FileKind::Program},
    {"lib", FileKind::Program},
    {"dll", FileKind::Program},
    {"exe", FileKind::Program},
    {"dylib", FileKind::Program},
    {"msi", FileKind::Program},
    {"elf", FileKind::Program},
    {"bin", FileKind::Program},
    {"out", FileKind::Program},
    {"class", FileKind::Program},
    {"pyc", FileKind::Program},
    {"wasm", FileKind::Program},
    {"appimage", FileKind::Program},
};

// Files that source trees and document folders name without a telling
// extension, or with one that would put them elsewhere.
const KnownName kWholeNames[] = {
    {"makefile", FileKind::SourceCode},       {"gnumakefile", FileKind::SourceCode},
    {"cmakelists.txt", FileKind::SourceCode}, {"dockerfile", FileKind::SourceCode},
    {"meson.build", FileKind::SourceCode},    {"readme", FileKind::Document},
    {"license", FileKind::Document},          {"copying", FileKind::Document},
};

// Indexed by int(FileKind), so the order must follow the enum: Image is 0 and reads "images",
// Other is 6 and reads "other". A family added without its words here would leave a null pointer
// at the end.
const char* const kNames[kFileKindCount] = {
    "images", "audio and video", "archives", "source code", "documents", "programs and libraries", "other",
};

// Hues far apart, all of about the same lightness so none stands out by
// brightness alone; "other" is a neutral grey.
const float kColours[kFileKindCount][3] = {
    {0.95f, 0.45f, 0.75f},  // images: pink
    {0.65f, 0.45f, 0.95f},  // audio and video: violet
    {0.80f, 0.55f, 0.25f},  // archives: tan
    {0.35f, 0.80f, 0.40f},  // source code: green
    {0.35f, 0.65f, 0.95f},  // documents: sky blue
    {0.95f, 0.35f, 0.25f},  // programs and libraries: red
    {0.65f, 0.65f, 0.65f},  // other: grey
};

// Longer extensions and whole names are in no table, so they are not copied.
constexpr size_t kLongestKnown = 16;

// Changes only the bytes A to Z, whatever the locale, so the bytes of a UTF-8 or otherwise encoded
// name pass through unaltered. The result is a new string; the caller's bytes stay as they were.
std::string lowerCase(std::string_view text) {
    // Copies by the view's length, so the text needs no terminating null.
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return lower;
}

using NameTable = std::unordered_map<std::string_view, FileKind>;

// Builds a lookup table from the half-open range begin to end. The keys are views of the names,
// not copies, so the names must outlive the table; the string literals in the arrays above last
// for the whole run.
NameTable tableOf(const KnownName* begin, const KnownName* end) {
    NameTable table;
    // emplace keeps the entry already there, so if a name is listed twice the first one decides
    // its family.
    for (const KnownName* known = begin; known != end; ++known) table.emplace(known->name, known->kind);
    return table;
}

// "libz.so.1" and "libstdc++.so.6.0.30": ".so." followed by a version of
// digits and dots only.
bool isVersionedLibrary(std::string_view lower) {
    // The last ".so." is taken, so an earlier one in the name does not spoil the match: in
    // "a.so.b.so.2" only "2" is checked.
    const size_t at = lower.rfind(".so.");
    // Something must stand on both sides of ".so.": a name that starts with it or ends with it is
    // no versioned library.
    if (at == std::string_view::npos || at == 0 || at + 4 == lower.size()) return false;
    // For "libz.so.1" the match is at 4, so the check starts at 8, on the "1". A name such as
    // "libz.so.1-old" fails at the dash.
    for (size_t i = at + 4; i < lower.size(); ++i)
        if (!(lower[i] == '.' || (lower[i] >= '0' && lower[i] <= '9'))) return false;
    return true;
}

}  // namespace

// The first rule that matches decides. "CMakeLists.txt" is source code by its whole name,
// "photo.PNG" an image by its extension, and "libz.so.1" a program by its pattern, since "1" is no
// known extension. The executable flag matters only when none of these match.
FileKind fileKindOf(std::string_view name, bool executable) {
    // Built once, on the first call, and safely so even if several threads arrive together; later
    // calls only search it.
    static const NameTable extensions = tableOf(std::begin(kExtensions), std::end(kExtensions));
    static const NameTable wholeNames = tableOf(std::begin(kWholeNames), std::end(kWholeNames));

    const FileKind fallback = executable ? FileKind::Program : FileKind::Other;
    // Whole names go before extensions because "cmakelists.txt" would otherwise count as a
    // document through "txt". The longest name listed has 14 characters; one longer than
    // kLongestKnown would never be found unless that limit grew too.
    if (name.size() <= kLongestKnown) {
        // The lower-cased string is gone after this line, but the iterator points into the table,
        // so it stays valid.
        const auto whole = wholeNames.find(lowerCase(name));
        if (whole != wholeNames.end()) return whole->second;
    }
    // The last dot counts, so "backup.tar.gz" is looked up as "gz". An empty name has no dot and
    // gets the fallback.
    const size_t dot = name.rfind('.');
    // No extension: none at all, a leading dot only (".bashrc"), or a trailing one.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return fallback;
    // A view into the caller's bytes, without the dot.
    const std::string_view extension = name.substr(dot + 1);
    if (extension.size() <= kLongestKnown) {
        const auto known = extensions.find(lowerCase(extension));
        if (known != extensions.end()) return known->second;
    }
    // Tested after the extension table, so a known ending wins: "x.so.7z" is an archive. The whole
    // name is copied here at any length, as library names can exceed kLongestKnown.
    if (isVersionedLibrary(lowerCase(name))) return FileKind::Program;
    return fallback;
}

// The words are static, so the caller must not free them.
const char* fileKindName(FileKind kind) {
    const int i = int(kind);
    // A value cast from outside the enum gets the words for Other instead of reading past the
    // array.
    return i >= 0 && i < kFileKindCount ? kNames[i] : kNames[int(FileKind::Other)];
}

// Points at three floats, red, green and blue, in a static table that the caller only reads.
// Out-of-range values get Other's grey, the same rule as in fileKindName, so words and colour stay
// in step.
const float* fileKindColour(FileKind kind) {
    const int i = int(kind);
    return i >= 0 && i < kFileKindCount ? kColours[i] : kColours[int(FileKind::Other)];
}
