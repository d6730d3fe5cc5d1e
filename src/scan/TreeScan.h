// TreeScan: walks the whole tree below the root on worker threads and fills
// a TreeIndex, folder by folder, under the listing's rules (folders opened
// from the root's descriptor, no link followed, the depth and length bound,
// unreadable folders counted, vanished ones skipped). Folders are read
// shallow ones first, so the parts near the root are in the index soonest.
//
// In the background (start) a coordinating thread starts the workers and
// waits for them; they run at the lowest priority so the frames keep their
// rate, or at a fair share when setPace asks (see ScanPace.h). run() scans
// in the calling thread (with helpers) and returns when the tree is read.
// stop() or the destructor ends the workers and joins them: a worker gives
// up the folder it is reading within a thousand or so entries (that folder
// stays unread in the index).
//
// A thread may lower its own priority but, without a privilege most users
// lack (RLIMIT_NICE), never raise it again; so a worker at the lowest
// priority asked for a fair share leaves between two folders, and the
// coordinator, which keeps the starting thread's priority, starts another
// in its place. A worker asked to go back to the background lowers itself.
//
// The index is bounded to a share of the address space the process may
// still take (see scanMemoryBudget), so a tree too big for a limited
// process ends the scan early instead of the memory the rest of the
// program needs: when a listing does not fit, no further folder is read
// (each left counts as a failure, ENOMEM), and the index is finished
// with what it holds.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "scan/ScanPace.h"
#include "scan/ScanProgress.h"
#include "scan/ScanRules.h"
#include "scan/TreeIndex.h"

class DirectoryReader;
struct FolderListing;

class TreeScan {
public:
    // rootPath in DirectoryReader's form ("dir/" or "" for the working folder).
    explicit TreeScan(std::string rootPath, ScanRules rules = ScanRules());
    ~TreeScan();  // stops and joins
    TreeScan(const TreeScan&) = delete;
    TreeScan& operator=(const TreeScan&) = delete;

    // Starts `threads` workers (at least one) in the background, at a lower
    // priority; once only. False when no thread could be started.
    bool start(int threads);
    // Scans in the calling thread plus threads - 1 helpers at normal
    // priority; returns true when the whole tree was read (not stopped).
    bool run(int threads);
    // Asks the workers to stop and waits for them. The index keeps what was
    // read, without totals.
    void stop();
    // Waits until the background scan has ended by itself (or been stopped
    // by another thread or its stop check); true when the whole tree was
    // read. For tests and runs that need the totals before going on; from
    // the thread that started the scan, as stop().
    bool waitUntilDone();
    // Asks the workers to stop (see the top of the file), without
    // waiting; safe from any thread, a worker's own included.
    void requestStop();

    // How the background workers share the processor from their next
    // folder on; safe from any thread. A scan starts in the background.
    void setPace(ScanPace pace);
    ScanPace pace() const { return pace_; }

    // An extra reason to stop, asked between folders and every so many
    // entries (a quit signal); set before the scan starts.
    void setStopCheck(std::function<bool()> check) { stopCheck_ = std::move(check); }

    // Folders that failed for a reason other than permission (too many
    // open files, no memory, an I/O error): per error number, how many.
    // Such a scan's totals are short of the truth. Read after the scan.
    struct ReadFailures {
        int error;
        uint64_t folders;
    };
    std::vector<ReadFailures> readFailures() const;

    // Folders the rules skipped, in path order: the path relative to the
    // root (ending with "/") and why ("another file system", or the kernel
    // file system's name). Read after the scan.
    struct SkippedFolder {
        std::string relative;
        std::string why;
    };
    std::vector<SkippedFolder> skippedFolders() const;
    // Entries the exclude patterns left out.
    uint64_t excludedEntries() const { return excluded_; }

    const TreeIndex& index() const { return *index_; }
    TreeIndex& index() { return *index_; }
    ScanProgress progress() const;

    // Called in a worker before each folder is opened (the folder relative
    // to the root); for tests that change the tree during the scan.
    void setBeforeFolder(std::function<void(const std::string& relative)> hook) { beforeFolder_ = std::move(hook); }

private:
    struct PendingFolder {
        uint32_t folder;
        std::string relative;           // ends with "/"; "" is the root
        unsigned long long device = 0;  // its parent's file system; 0 for the root
    };

    // How a worker thread came to be, which says whether it may change pace.
    enum class WorkerKind {
        Foreground,  // run(): the caller's priority throughout
        Paced,       // start(): follows pace_
    };
    // What ended a worker's loop.
    enum class WorkerEnd {
        Done,     // nothing left, or a stop
        Retired,  // asked for a priority it could not raise itself to
    };
    struct Worker {
        std::thread thread;
        bool ended = false;  // under queueMutex_
        WorkerEnd end = WorkerEnd::Done;
    };

    void scanAll(int threads);
    void coordinate(int threads);
    bool startWorker(std::list<Worker>& workers);
    WorkerEnd work(WorkerKind kind);
    WorkerEnd workOrThrow(WorkerKind kind);
    void finishScan();
    bool takeFolder(PendingFolder& next);
    void readFolder(DirectoryReader& reader, const PendingFolder& pending, FolderListing& listing,
                    std::vector<PendingFolder>& found);
    static uint64_t nowMs();
    bool stopWanted();
    void noteProgress();
    // A folder left unread once memory ran short: counted as a failure.
    void leaveUnread(const PendingFolder& pending);
    void noteFailure(int error);
    void skipFolder(const PendingFolder& pending, std::string why);

    std::string rootPath_;
    ScanRules rules_;
    std::unique_ptr<TreeIndex> index_;
    std::function<void(const std::string&)> beforeFolder_;
    std::function<bool()> stopCheck_;

    mutable std::mutex failuresMutex_;
    std::vector<ReadFailures> failures_;  // in the order first seen
    std::vector<SkippedFolder> skipped_;  // under failuresMutex_ too
    std::atomic<uint64_t> excluded_{0};

    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::condition_variable workerEnded_;  // for the coordinator
    std::deque<PendingFolder> queue_;      // shallow folders first
    int busyWorkers_ = 0;                  // workers reading a folder now
    int endedWorkers_ = 0;                 // paced workers ended and not yet joined
    std::atomic<bool> stopping_{false};
    std::atomic<ScanPace> pace_{ScanPace::Background};
    std::atomic<bool> memoryShort_{false};  // no further folder is read

    std::thread background_;
    std::atomic<bool> started_{false};
    std::atomic<bool> finished_{false};
    std::atomic<uint64_t> foldersRead_{0};
    std::atomic<uint64_t> entriesRead_{0};
    std::atomic<uint64_t> startMs_{0};
    std::atomic<uint64_t> endMs_{0};
    std::atomic<uint64_t> lastProgressMs_{0};  // since startMs_
};
