// TreeScan: walks the whole tree below the root on worker threads and fills
// a TreeIndex, folder by folder, under the listing's rules (folders opened
// from the root's descriptor, no link followed, the depth and length bound,
// unreadable folders counted, vanished ones skipped). Folders are read
// shallow ones first, so the parts near the root are in the index soonest.
//
// In the background (start) the workers run at a lower priority so the
// frames keep their rate; run() scans in the calling thread (with helpers)
// and returns when the tree is read. stop() or the destructor ends the
// workers and joins them: a worker gives up the folder it is reading
// within a thousand or so entries (that folder stays unread in the index).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "scan/ScanProgress.h"
#include "scan/TreeIndex.h"

class DirectoryReader;
struct FolderListing;

class TreeScan {
public:
    // rootPath in DirectoryReader's form ("dir/" or "" for the working folder).
    explicit TreeScan(std::string rootPath);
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
    // Asks the workers to stop (see the top of the file), without
    // waiting; safe from any thread, a worker's own included.
    void requestStop();

    const TreeIndex& index() const { return *index_; }
    TreeIndex& index() { return *index_; }
    ScanProgress progress() const;

    // Called in a worker before each folder is opened (the folder relative
    // to the root); for tests that change the tree during the scan.
    void setBeforeFolder(std::function<void(const std::string& relative)> hook) { beforeFolder_ = std::move(hook); }

private:
    struct PendingFolder {
        uint32_t folder;
        std::string relative;  // ends with "/"; "" is the root
    };

    void scanAll(int threads, bool lowPriority);
    void work(bool lowPriority);
    void workOrThrow(bool lowPriority);
    bool takeFolder(PendingFolder& next);
    void readFolder(DirectoryReader& reader, const PendingFolder& pending, FolderListing& listing,
                    std::vector<PendingFolder>& found);
    // Marks repeats of hard links already counted in `listing`.
    void markRepeatLinks(uint64_t device, FolderListing& listing,
                         const std::vector<std::pair<size_t, uint64_t>>& linked);
    static uint64_t nowMs();

    std::string rootPath_;
    std::unique_ptr<TreeIndex> index_;
    std::function<void(const std::string&)> beforeFolder_;

    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<PendingFolder> queue_;  // shallow folders first
    int busyWorkers_ = 0;              // workers reading a folder now
    std::atomic<bool> stopping_{false};

    std::mutex linksMutex_;
    std::set<std::pair<uint64_t, uint64_t>> linksSeen_;  // (device, inode) of files with several links

    std::thread background_;
    std::atomic<bool> started_{false};
    std::atomic<bool> finished_{false};
    std::atomic<uint64_t> foldersRead_{0};
    std::atomic<uint64_t> entriesRead_{0};
    std::atomic<uint64_t> startMs_{0};
    std::atomic<uint64_t> endMs_{0};
};
