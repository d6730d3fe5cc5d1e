// Window-title and progress wording.
#include "app/TitleText.h"

#include <ctime>

#include "scan/SizeText.h"

namespace {

// "1 folder", "2 folders", "1,234 folders".
std::string counted(uint64_t count, const char* one, const char* many) {
    // Only exactly 1 takes the singular, so a count of zero reads "0 folders".
    return groupedNumber(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string progressText(const ScanProgress& progress) {
    // Tested before waiting and the rate, so a scan that ran out of memory is never reported as
    // waiting or still reading.
    if (progress.memoryShort)
        return "memory short: the scan stopped at " + counted(progress.folders, "folder", "folders") + ", " +
               counted(progress.entries, "entry", "entries");
    // No rate here: it is an average over elapsedMs, so it would keep sinking while the entries
    // stand still and change the text each time.
    if (scanWaiting(progress))
        return "reading: " + counted(progress.folders, "folder", "folders") + ", " +
               counted(progress.entries, "entry", "entries") + ", waiting";
    // Entries a second over the whole run so far; none before a millisecond has passed.
    const uint64_t rate = progress.elapsedMs ? progress.entries * 1000 / progress.elapsedMs : 0;
    // 50,000 entries after 4,000 ms give 12,500 entries/s; the integer division drops any
    // fraction.
    return "reading: " + counted(progress.folders, "folder", "folders") + ", " +
           counted(progress.entries, "entry", "entries") + ", " + groupedNumber(rate) + " entries/s";
}

bool scanWaiting(const ScanProgress& progress) {
    // The order is checked before subtracting: with lastProgressMs ahead of elapsedMs, the
    // difference would become huge against the unsigned limit and count as waiting. 5,000 against
    // 3,000 is just enough to wait.
    return progress.started && !progress.finished && progress.elapsedMs >= progress.lastProgressMs &&
           progress.elapsedMs - progress.lastProgressMs >= kScanWaitingAfterMs;
}

std::string scanStateWords(const ScanProgress& progress) { return scanWaiting(progress) ? "scan waiting" : "scanning"; }

std::string foldersReadWords(const ScanProgress& progress) {
    return counted(progress.folders, "folder", "folders") + " read";
}

bool progressWorthShowing(const ScanProgress& progress) {
    // Skips both the finished test and the kAnnounceAfterMs delay, so even an early stop is shown.
    if (progress.started && progress.memoryShort) return true;
    return progress.started && !progress.finished && progress.elapsedMs >= kAnnounceAfterMs;
}

std::string savedScanText(int64_t timestamp) {
    if (timestamp == 0) return "saved scan";
    const time_t seconds = time_t(timestamp);
    struct tm utc;
    char text[64];
    // gmtime_r gives null when the year does not fit its field, and strftime returns 0 when the
    // text does not fit, leaving the buffer unusable.
    if (!gmtime_r(&seconds, &utc) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc) == 0)
        return "saved scan";
    return std::string("saved scan of ") + text;
}

std::string titleText(const std::string& folder, const std::string& progress, bool helpHint) {
    std::string title = "Kelvane";
    if (!folder.empty()) title += " - " + folder;
    if (!progress.empty()) title += " - " + progress;
    if (helpHint) title += " - H for help";
    return title;
}
