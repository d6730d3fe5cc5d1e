// The summary's layout: one line of totals, then the largest folders by
// total size (or the largest files), each in binary units and in exact
// bytes, then what the scan's rules skipped; names escaped for a terminal.
// For scripts the same figures go out as one JSON object or as NUL-ended
// records, names byte for byte. Sizes are apparent
// sizes (what the files hold, not the blocks they take) as `du
// --apparent-size` counts them, or with DiskUsage the blocks they take, as
// `du` counts them by default (the table then says "on disk"); hard links
// counted once, folders' own sizes included.
//
// Whatever keeps the figures from being the tree's true ones ends with exit
// code 1 and a line on standard error: a folder that failed to read for a
// reason other than permission, an output that could not be written. A
// quit signal stops the scan; nothing is printed and the code is 128 plus
// the signal's number, as a shell reports a program the signal ended.
#include "app/Summary.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "platform/QuitRequest.h"
#include "scan/PrintableName.h"
#include "scan/SizeText.h"
#include "scan/TreeScan.h"

namespace {

std::string plural(uint64_t count, const char* one, const char* many) {
    return groupedNumber(count) + " " + (count == 1 ? one : many);
}

// Formatted writes that remember the first one that failed and why.
class SummaryOutput {
public:
    explicit SummaryOutput(FILE* out) : out_(out) {}
    void print(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (error_) return;
        va_list arguments;
        va_start(arguments, format);
        const int written = std::vfprintf(out_, format, arguments);
        va_end(arguments);
        if (written < 0) error_ = errno ? errno : EIO;
    }
    // 0 when everything reached the output, else the first error number.
    int finish() {
        if (!error_ && std::fflush(out_) != 0) error_ = errno ? errno : EIO;
        if (!error_ && std::ferror(out_)) error_ = EIO;
        return error_;
    }

private:
    FILE* out_;
    int error_ = 0;
};

// A JSON string of the name's bytes as they are: quotes, backslashes and
// control characters escaped as JSON requires, every other byte unchanged
// (a name that is no UTF-8 stays what it is on disk).
std::string jsonString(const std::string& bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out.push_back(c);
        }
    }
    return out + "\"";
}

// One listed row: the full path and its bytes.
struct Row {
    std::string path;
    uint64_t bytes;
};

std::vector<Row> largestRows(const TreeIndex& index, const std::string& rootPath, const SummaryOptions& options) {
    std::vector<Row> rows;
    if (options.files) {
        for (auto& [path, bytes] : index.largestFiles(options.top, options.measure))
            rows.push_back(Row{rootPath + path, bytes});
        return rows;
    }
    for (uint32_t folder : index.largestFolders(options.top, options.measure, options.depth)) {
        FolderTotals below;
        index.totals(folder, below);
        rows.push_back(Row{rootPath + index.pathOf(folder), below.bytesBy(options.measure)});
    }
    return rows;
}

void printTable(SummaryOutput& output, const std::string& rootPath, const FolderTotals& totals,
                const std::vector<Row>& rows, const ScanNotes& scan, const SummaryOptions& options) {
    output.print("%s\n", printableName(rootPath).c_str());
    const uint64_t bytes = totals.bytesBy(options.measure);
    const char* onDisk = options.measure == SizeMeasure::DiskUsage ? " on disk" : "";
    output.print("total%s: %s (%s bytes) in %s and %s; %s\n", onDisk, humanSize(bytes).c_str(),
                 groupedNumber(bytes).c_str(), plural(totals.files, "file", "files").c_str(),
                 plural(totals.folders, "folder", "folders").c_str(),
                 plural(totals.unreadable, "unreadable folder", "unreadable folders").c_str());
    if (!rows.empty()) output.print(options.files ? "largest files%s:\n" : "largest folders%s:\n", onDisk);
    for (const Row& row : rows)
        output.print("%10s %18s  %s\n", humanSize(row.bytes).c_str(), groupedNumber(row.bytes).c_str(),
                     printableName(row.path).c_str());
    for (const TreeScan::SkippedFolder& skipped : scan.skippedFolders())
        output.print("skipped: %s (%s)\n", printableName(rootPath + skipped.relative).c_str(), skipped.why.c_str());
    if (const uint64_t excluded = scan.excludedEntries())
        output.print("excluded: %s by --exclude\n", plural(excluded, "entry", "entries").c_str());
}

void printJson(SummaryOutput& output, const std::string& rootPath, const FolderTotals& totals,
               const std::vector<Row>& rows, const ScanNotes& scan, const SummaryOptions& options) {
    output.print("{\"root\":%s,\"bytes\":%llu,\"files\":%llu,\"folders\":%llu,\"unreadable\":%llu,",
                 jsonString(rootPath).c_str(), (unsigned long long)totals.bytesBy(options.measure),
                 (unsigned long long)totals.files, (unsigned long long)totals.folders,
                 (unsigned long long)totals.unreadable);
    output.print("\"%s\":[", options.files ? "largest_files" : "largest_folders");
    for (size_t i = 0; i < rows.size(); ++i)
        output.print("%s{\"path\":%s,\"bytes\":%llu}", i ? "," : "", jsonString(rows[i].path).c_str(),
                     (unsigned long long)rows[i].bytes);
    output.print("],\"skipped\":[");
    const std::vector<TreeScan::SkippedFolder>& skipped = scan.skippedFolders();
    for (size_t i = 0; i < skipped.size(); ++i)
        output.print("%s{\"path\":%s,\"why\":%s}", i ? "," : "", jsonString(rootPath + skipped[i].relative).c_str(),
                     jsonString(skipped[i].why).c_str());
    output.print("],\"excluded\":%llu}\n", (unsigned long long)scan.excludedEntries());
}

// The root's total first, then each row; what was skipped goes to standard
// error, as the records have no room for it.
void printRecords(SummaryOutput& output, const std::string& rootPath, const FolderTotals& totals,
                  const std::vector<Row>& rows, const ScanNotes& scan, const SummaryOptions& options) {
    output.print("%llu\t%s%c", (unsigned long long)totals.bytesBy(options.measure), rootPath.c_str(), 0);
    for (const Row& row : rows) output.print("%llu\t%s%c", (unsigned long long)row.bytes, row.path.c_str(), 0);
    for (const TreeScan::SkippedFolder& skipped : scan.skippedFolders())
        std::fprintf(stderr, "kelvane: skipped %s (%s)\n", printableName(rootPath + skipped.relative).c_str(),
                     skipped.why.c_str());
}

}  // namespace

int printSummary(const std::string& rootPath, int threads, FILE* out, const SummaryOptions& options) {
    TreeScan scan(rootPath, options.rules);
    scan.setStopCheck(quitFlagSet);
    if (!scan.run(threads)) {
        const int signal = quitSignal();
        std::fprintf(stderr, "kelvane: the summary was stopped before the tree was read%s%s\n", signal ? ": " : "",
                     signal ? strsignal(signal) : "");
        return signal ? 128 + signal : 1;
    }
    const ScanNotes notes{scan.skippedFolders(), scan.excludedEntries()};
    int result = printIndexSummary(scan.index(), rootPath, out, options, notes);
    // Each kind of failure said once, with how many folders it cost.
    for (const TreeScan::ReadFailures& failure : scan.readFailures()) {
        std::fprintf(stderr, "kelvane: %s not read: %s; the totals are short of them\n",
                     plural(failure.folders, "folder", "folders").c_str(), std::strerror(failure.error));
        result = 1;
    }
    return result;
}

int printIndexSummary(const TreeIndex& index, const std::string& rootPath, FILE* out, const SummaryOptions& options,
                      const ScanNotes& notes) {
    const ScanNotes& scan = notes;
    FolderTotals totals;
    index.totals(TreeIndex::kRootFolder, totals);
    const std::vector<Row> rows = largestRows(index, rootPath, options);
    SummaryOutput output(out);
    switch (options.format) {
    case SummaryOptions::Format::Table: printTable(output, rootPath, totals, rows, scan, options); break;
    case SummaryOptions::Format::Json: printJson(output, rootPath, totals, rows, scan, options); break;
    case SummaryOptions::Format::Nul: printRecords(output, rootPath, totals, rows, scan, options); break;
    }
    if (const int error = output.finish()) {
        std::fprintf(stderr, "kelvane: cannot write the summary: %s\n", std::strerror(error));
        return 1;
    }
    return 0;
}
