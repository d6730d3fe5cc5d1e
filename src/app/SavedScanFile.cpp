// Saved scans in and out for the command line and the viewer.
#include "app/SavedScanFile.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/QuitRequest.h"
#include "saved/SavedScanInput.h"
#include "saved/SavedScanOutput.h"
#include "saved/SavedScanReader.h"
#include "saved/SavedScanWriter.h"
#include "scan/TreeIndex.h"
#include "scan/TreeScan.h"

// Moves scans between a TreeIndex and a file, with a failure handed back as one line of text or an
// exit code. Loading opens the input, lets the reader fill the index, then copies out its info.
// Both ways of writing end in saveScanFile: saveScanInFolder gives it an index already in memory
// and a name made from the time, while writeScanOf first runs a scan of its own and names the root
// with savedRootName.
bool loadSavedScan(const std::string& path, TreeIndex& index, SavedScanInfo& info, std::string& problem) {
    SavedScanInput input;
    if (!input.open(path)) {
        problem = input.problem();
        return false;
    }
    SavedScanReader reader;
    if (!reader.read(input, index)) {
        problem = reader.problem();
        return false;
    }
    // Reached only after a whole read, so a failed load leaves the caller's info as it was.
    info = reader.info();
    return true;
}

bool saveScanFile(const TreeIndex& index, const std::string& rootName, int64_t timestamp, const std::string& path,
                  std::string& problem) {
    SavedScanOutput out;
    if (!out.open(path)) {
        problem = out.problem();
        return false;
    }
    if (!writeSavedScan(index, rootName, timestamp, out)) {
        problem = "the scan has not finished";
        return false;
    }
    // The scan counts as saved only once finish() succeeds; until then true must not be returned.
    if (!out.finish()) {
        problem = out.problem();
        return false;
    }
    return true;
}

std::string savedRootName(const std::string& rootPath) {
    std::string name = rootPath.empty() ? "." : rootPath;
    char resolved[PATH_MAX];
    // realpath fails when the path does not exist or cannot be reached; the name then stays as
    // given and only loses its final slashes below, so "gone/" becomes "gone".
    if (::realpath(name.c_str(), resolved)) name = resolved;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    return name;
}

std::string saveScanInFolder(const TreeIndex* index, const std::string& rootName, int64_t timestamp,
                             const std::string& folder, int64_t now) {
    if (!index || !index->finished()) return "Not saved: the scan has not finished yet";
    const time_t seconds = time_t(now);
    struct tm local;
    char name[64];
    // localtime_r gives null for a year it cannot hold, and strftime gives 0 when the name does
    // not fit; with a four-digit year it takes 37 characters of the 64.
    if (!localtime_r(&seconds, &local) ||
        std::strftime(name, sizeof name, "kelvane-scan-%Y%m%d-%H%M%S.json.zst", &local) == 0)
        return "Not saved: no file name for this time";
    const std::string path = folder + name;
    std::string problem;
    if (!saveScanFile(*index, rootName, timestamp, path, problem)) return "Not saved: " + problem;
    return "Scan saved to " + path;
}

int writeScanOf(const std::string& rootPath, const std::string& path, int threads) {
    TreeScan scan(rootPath);
    scan.setStopCheck(quitFlagSet);
    if (!scan.run(threads)) {
        const int signal = quitSignal();
        std::fprintf(stderr, "kelvane: the scan was stopped%s%s; nothing written\n", signal ? ": " : "",
                     signal ? strsignal(signal) : "");
        // The shell's convention for a death by signal: SIGINT, number 2, gives 130.
        return signal ? 128 + signal : 1;
    }
    std::string problem;
    if (!saveScanFile(scan.index(), savedRootName(rootPath), int64_t(std::time(nullptr)), path, problem)) {
        std::fprintf(stderr, "kelvane: %s: %s\n", path.c_str(), problem.c_str());
        return 1;
    }
    // Folders that failed for a reason other than permission are in the
    // file as unreadable, which they are not: each reason said once, with
    // how many folders it cost, and the run is a failure.
    int result = 0;
    for (const TreeScan::ReadFailures& failure : scan.readFailures()) {
        std::fprintf(stderr, "kelvane: %llu %s not read: %s; the saved scan marks %s unreadable\n",
                     static_cast<unsigned long long>(failure.folders), failure.folders == 1 ? "folder" : "folders",
                     std::strerror(failure.error), failure.folders == 1 ? "it" : "them");
        result = 1;
    }
    return result;
}
