// The scan's workers: a queue of folders still to read, shared by one or two
// threads, each with its own DirectoryReader (its own root descriptor), so
// the only shared state is the queue, the failure counts and the index, each
// behind its own lock, none held while the disk is read.
#include "scan/TreeScan.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <new>
#include <system_error>

#include "folders/DirectoryReader.h"
#include "folders/FolderRead.h"
#include "scan/FolderListing.h"
#include "scan/KernelFileSystem.h"
#include "scan/ScanMemoryBudget.h"

namespace {

// The background workers' niceness: enough that the frame loop wins the
// processor whenever it wants it, while the scan still uses idle time.
const int kBackgroundNice = 19;
// What a worker is called in the system's thread list (at most 15 bytes), so
// a person or a test can see whether any is still there.
const char kWorkerName[] = "kelvane-scan";

// Where the per-folder read's entries go, and which names stay out.
struct Collector {
    FolderListing* listing;
    const std::vector<std::string>* excludes;
    uint64_t excluded;
};

// What the per-folder read hands over, collected into a FolderListing.
void collect(void* context, const ListedEntry& entry) {
    Collector& collector = *static_cast<Collector*>(context);
    for (const std::string& pattern : *collector.excludes) {
        if (::fnmatch(pattern.c_str(), entry.name, 0) == 0) {
            ++collector.excluded;
            return;
        }
    }
    collector.listing->add(entry);
}

// Names the thread it is made in after the scan's workers for its life,
// then gives it its own name back: run() works in the caller's thread too,
// and a process forked from it later would otherwise carry the scan's name.
struct ThreadName {
    char saved[16] = {};
    bool kept = ::pthread_getname_np(::pthread_self(), saved, sizeof saved) == 0;
    ThreadName() { ::pthread_setname_np(::pthread_self(), kWorkerName); }
    ~ThreadName() {
        if (kept) ::pthread_setname_np(::pthread_self(), saved);
    }
    ThreadName(const ThreadName&) = delete;
    ThreadName& operator=(const ThreadName&) = delete;
};

// A folder that is gone, or is no folder any more (a file or a link put in
// its place), since its parent was read.
bool vanishedError(int error) { return error == ENOENT || error == ENOTDIR || error == ELOOP; }

}  // namespace

TreeScan::TreeScan(std::string rootPath, ScanRules rules)
    : rootPath_(std::move(rootPath)), rules_(std::move(rules)), index_(std::make_unique<TreeIndex>()) {
    queue_.push_back(PendingFolder{TreeIndex::kRootFolder, ""});
    index_->setMemoryLimit(scanMemoryBudget());
}

TreeScan::~TreeScan() { stop(); }

uint64_t TreeScan::nowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000;
}

bool TreeScan::start(int threads) {
    if (started_.exchange(true)) return false;
    startMs_ = nowMs();
    try {
        background_ = std::thread([this, threads] { coordinate(threads); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool TreeScan::run(int threads) {
    if (started_.exchange(true)) return false;
    startMs_ = nowMs();
    scanAll(threads);
    return finished_;
}

void TreeScan::setPace(ScanPace pace) { pace_ = pace; }

void TreeScan::requestStop() {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        stopping_ = true;
    }
    queueChanged_.notify_all();
}

void TreeScan::stop() {
    requestStop();
    if (background_.joinable()) background_.join();
}

bool TreeScan::waitUntilDone() {
    if (background_.joinable()) background_.join();
    return finished_;
}

ScanProgress TreeScan::progress() const {
    ScanProgress progress;
    // Read before the clock, so that it is never later than elapsedMs.
    progress.lastProgressMs = lastProgressMs_;
    progress.started = started_;
    progress.finished = finished_;
    progress.folders = foldersRead_;
    progress.entries = entriesRead_;
    const uint64_t start = startMs_;
    const uint64_t end = endMs_;
    if (progress.started) progress.elapsedMs = (end ? end : nowMs()) - start;
    progress.memoryShort = memoryShort_;
    return progress;
}

// The helpers and this thread share the queue; when all have run dry and
// no stop came, the index works out its totals.
void TreeScan::scanAll(int threads) {
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back([this] { work(WorkerKind::Foreground); });
        } catch (const std::system_error&) {
            break;  // fewer helpers, the same result
        }
    }
    work(WorkerKind::Foreground);
    for (std::thread& helper : helpers) helper.join();
    finishScan();
}

// The background's coordinator: starts the paced workers, joins each that
// ends, and puts a new one (at this thread's priority) in the place of each
// that retired to run at a fair share. It reads no folder itself unless no
// worker could be started at all.
void TreeScan::coordinate(int threads) {
    const ThreadName name;
    std::list<Worker> workers;
    for (int i = 0; i < std::max(threads, 1); ++i)
        if (!startWorker(workers)) break;
    std::unique_lock<std::mutex> lock(queueMutex_);
    while (!workers.empty()) {
        workerEnded_.wait(lock, [this] { return endedWorkers_ > 0; });
        int retired = 0;
        for (auto it = workers.begin(); it != workers.end();) {
            if (!it->ended) {
                ++it;
                continue;
            }
            if (it->end == WorkerEnd::Retired) ++retired;
            --endedWorkers_;
            lock.unlock();
            it->thread.join();  // it has left its loop: this is its return
            lock.lock();
            it = workers.erase(it);
        }
        if (stopping_) continue;
        lock.unlock();
        for (int i = 0; i < retired; ++i)
            if (!startWorker(workers)) break;
        lock.lock();
    }
    // Without any worker left (none could start, or no replacement), what
    // is still queued is read here.
    const bool left = !stopping_ && !queue_.empty();
    lock.unlock();
    if (left) work(WorkerKind::Foreground);
    finishScan();
}

bool TreeScan::startWorker(std::list<Worker>& workers) {
    try {
        workers.emplace_back();
    } catch (const std::bad_alloc&) {
        return false;
    }
    Worker* worker = &workers.back();
    try {
        worker->thread = std::thread([this, worker] {
            const WorkerEnd end = work(WorkerKind::Paced);
            {
                std::lock_guard<std::mutex> lock(queueMutex_);
                worker->ended = true;
                worker->end = end;
                ++endedWorkers_;
            }
            workerEnded_.notify_one();
        });
    } catch (const std::system_error&) {
        workers.pop_back();
        return false;
    }
    return true;
}

void TreeScan::finishScan() {
    if (!stopping_) {
        index_->finish();
        finished_ = true;
    }
    endMs_ = nowMs();
}

void TreeScan::noteProgress() { lastProgressMs_ = nowMs() - startMs_; }

bool TreeScan::stopWanted() {
    if (stopping_) return true;
    if (!stopCheck_ || !stopCheck_()) return false;
    requestStop();
    return true;
}

void TreeScan::noteFailure(int error) {
    std::lock_guard<std::mutex> lock(failuresMutex_);
    for (ReadFailures& failure : failures_) {
        if (failure.error == error) {
            ++failure.folders;
            return;
        }
    }
    failures_.push_back(ReadFailures{error, 1});
}

std::vector<TreeScan::ReadFailures> TreeScan::readFailures() const {
    std::lock_guard<std::mutex> lock(failuresMutex_);
    return failures_;
}

std::vector<TreeScan::SkippedFolder> TreeScan::skippedFolders() const {
    std::vector<SkippedFolder> skipped;
    {
        std::lock_guard<std::mutex> lock(failuresMutex_);
        skipped = skipped_;
    }
    // In path order, not in the order the workers happened to meet them.
    std::sort(skipped.begin(), skipped.end(),
              [](const SkippedFolder& a, const SkippedFolder& b) { return a.relative < b.relative; });
    return skipped;
}

void TreeScan::leaveUnread(const PendingFolder& pending) {
    noteFailure(ENOMEM);
    index_->markNotListed(pending.folder, TreeIndex::FolderState::Unreadable, 0, 0);
}

void TreeScan::skipFolder(const PendingFolder& pending, std::string why) {
    index_->markNotListed(pending.folder, TreeIndex::FolderState::Skipped, 0, 0);
    std::lock_guard<std::mutex> lock(failuresMutex_);
    skipped_.push_back(SkippedFolder{pending.relative, std::move(why)});
}

bool TreeScan::takeFolder(PendingFolder& next) {
    if (stopWanted()) return false;
    std::unique_lock<std::mutex> lock(queueMutex_);
    queueChanged_.wait(lock, [this] { return stopping_ || !queue_.empty() || busyWorkers_ == 0; });
    if (stopping_ || queue_.empty()) return false;  // stopped, or nothing left anywhere
    next = std::move(queue_.front());
    queue_.pop_front();
    ++busyWorkers_;
    return true;
}

TreeScan::WorkerEnd TreeScan::work(WorkerKind kind) {
    // Nothing may escape a worker thread: out of memory for its own
    // buffers, it leaves the rest of the tree to the others (or unread).
    try {
        return workOrThrow(kind);
    } catch (const std::bad_alloc&) {
        queueChanged_.notify_all();
        return WorkerEnd::Done;
    }
}

TreeScan::WorkerEnd TreeScan::workOrThrow(WorkerKind kind) {
    const ThreadName name;
    DirectoryReader reader(rootPath_);
    reader.setOneFileSystem(rules_.oneFileSystem);
    FolderListing listing;
    std::vector<PendingFolder> found;
    PendingFolder pending;
    // A thread starts at the priority of the one that started it.
    ScanPace own = ScanPace::Fair;
    for (;;) {
        if (kind == WorkerKind::Paced && pace_ != own) {
            // Only a privileged thread could raise itself again: another
            // thread, started at the coordinator's priority, takes over.
            if (pace_ == ScanPace::Fair) return WorkerEnd::Retired;
            // Niceness is per thread on Linux; the frame thread keeps its own.
            ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), kBackgroundNice);
            own = ScanPace::Background;
        }
        if (!takeFolder(pending)) break;
        found.clear();
        if (memoryShort_) {
            leaveUnread(pending);  // not read, so not counted as read
        } else {
            try {
                readFolder(reader, pending, listing, found);
            } catch (const std::bad_alloc&) {
                // Out of memory for this folder: the scan reads no more.
                memoryShort_ = true;
                leaveUnread(pending);
                found.clear();
            }
            ++foldersRead_;
        }
        noteProgress();
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            try {
                for (PendingFolder& next : found) queue_.push_back(std::move(next));
            } catch (const std::bad_alloc&) {
                // The folders not queued stay unread; the others go on.
            }
            --busyWorkers_;  // always, or the other workers would wait for ever
        }
        queueChanged_.notify_all();
    }
    queueChanged_.notify_all();
    return WorkerEnd::Done;
}

void TreeScan::readFolder(DirectoryReader& reader, const PendingFolder& pending, FolderListing& listing,
                          std::vector<PendingFolder>& found) {
    if (beforeFolder_) beforeFolder_(pending.relative);
    const int fd = reader.openFolderBelowRoot(pending.relative, false);
    if (fd < 0) {
        const int error = errno;
        if (vanishedError(error)) {
            index_->markNotListed(pending.folder, TreeIndex::FolderState::Vanished, 0, 0);
            return;
        }
        if (error == EXDEV) {  // on another file system, with rules_.oneFileSystem
            skipFolder(pending, "another file system");
            return;
        }
        // Unreadable (no permission, too deep): its own sizes still count,
        // read through a descriptor that needs no read permission. Any
        // other reason (no descriptor or memory left, an I/O error) is a
        // failure of the scan, not a fact about the tree.
        if (!permissionError(error) && error != ENAMETOOLONG) noteFailure(error);
        uint64_t ownSize = 0;
        uint64_t ownDiskBytes = 0;
        const int pathFd = reader.openFolderBelowRoot(pending.relative, true);
        struct stat info;
        if (pathFd >= 0 && ::fstat(pathFd, &info) == 0) {
            ownSize = uint64_t(info.st_size);
            ownDiskBytes = uint64_t(info.st_blocks) * kStatBlockBytes;
        }
        if (pathFd >= 0) ::close(pathFd);
        index_->markNotListed(pending.folder, TreeIndex::FolderState::Unreadable, ownSize, ownDiskBytes);
        return;
    }
    listing.clear();
    struct stat info;
    if (::fstat(fd, &info) == 0) {
        listing.ownSize = uint64_t(info.st_size);
        listing.ownDiskBytes = uint64_t(info.st_blocks) * kStatBlockBytes;
        listing.device = uint64_t(info.st_dev);
    }
    // A kernel file system starts where the device changes (the root, asked
    // for by name, is counted whatever it is).
    if (rules_.skipKernelFileSystems && pending.device != 0 && listing.device != pending.device) {
        if (const char* kernel = kernelFileSystemName(fd, listing.device)) {
            ::close(fd);
            skipFolder(pending, kernel);
            return;
        }
    }
    // A stop is seen inside a folder too, so a worker in the middle of a
    // million entries ends as soon as one between two folders does. The
    // folder given up stays pending: the index holds no part of it.
    int failure = 0;
    Collector collector{&listing, &rules_.excludes, 0};
    const bool whole = readOpenFolder(
        fd, "", collect, &collector,
        [this] {
            noteProgress();
            return stopWanted();
        },
        &failure);
    ::close(fd);
    if (!whole) return;
    if (failure) noteFailure(failure);
    excluded_ += collector.excluded;

    uint32_t firstSubfolder = 0;
    if (!index_->addListing(pending.folder, listing, firstSubfolder)) {
        if (index_->memoryShort()) {
            memoryShort_ = true;
            noteFailure(ENOMEM);
        }
        index_->markNotListed(pending.folder, TreeIndex::FolderState::Unreadable, listing.ownSize,
                              listing.ownDiskBytes);
        return;
    }
    entriesRead_ += listing.files.size() + listing.folders.size();
    found.reserve(listing.folders.size());
    for (size_t i = 0; i < listing.folders.size(); ++i) {
        const FolderListing::Item& item = listing.folders[i];
        std::string relative;
        relative.reserve(pending.relative.size() + item.nameLength + 1);
        relative.append(pending.relative).append(listing.names, item.nameOffset, item.nameLength).push_back('/');
        found.push_back(PendingFolder{firstSubfolder + uint32_t(i), std::move(relative), listing.device});
    }
}
