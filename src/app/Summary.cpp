// The summary's layout: one line of totals, then the largest folders by
// total size, each in binary units and in exact bytes. Sizes are apparent
// sizes (what the files hold, not the blocks they take) as `du
// --apparent-size` counts them, or with DiskUsage the blocks they take, as
// `du` counts them by default (the lines then say "on disk"); hard links
// counted once, folders' own sizes included.
#include "app/Summary.h"

#include <string>
#include <vector>

#include "scan/SizeText.h"
#include "scan/TreeScan.h"

namespace {

std::string plural(uint64_t count, const char* one, const char* many) {
    return groupedNumber(count) + " " + (count == 1 ? one : many);
}

}  // namespace

int printSummary(const std::string& rootPath, int threads, FILE* out, SizeMeasure measure) {
    TreeScan scan(rootPath);
    if (!scan.run(threads)) return 1;
    const TreeIndex& index = scan.index();
    FolderTotals totals;
    index.totals(TreeIndex::kRootFolder, totals);
    std::fprintf(out, "%s\n", rootPath.c_str());
    const bool disk = measure == SizeMeasure::DiskUsage;
    const char* onDisk = disk ? " on disk" : "";
    std::fprintf(out, "total%s: %s (%s bytes) in %s and %s; %s\n", onDisk, humanSize(totals.bytesBy(measure)).c_str(),
                 groupedNumber(totals.bytesBy(measure)).c_str(), plural(totals.files, "file", "files").c_str(),
                 plural(totals.folders, "folder", "folders").c_str(),
                 plural(totals.unreadable, "unreadable folder", "unreadable folders").c_str());
    const std::vector<uint32_t> largest = index.largestFolders(kSummaryFolders, measure);
    if (!largest.empty()) std::fprintf(out, "largest folders%s:\n", onDisk);
    for (uint32_t folder : largest) {
        FolderTotals below;
        index.totals(folder, below);
        std::fprintf(out, "%10s %18s  %s%s\n", humanSize(below.bytesBy(measure)).c_str(),
                     groupedNumber(below.bytesBy(measure)).c_str(), rootPath.c_str(), index.pathOf(folder).c_str());
    }
    return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
}
