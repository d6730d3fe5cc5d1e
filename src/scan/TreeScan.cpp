// The scan's workers: a queue of folders still to read, shared by one or two
// threads, each with its own DirectoryReader (its own root descriptor), so
// the only shared state is the queue, the hard-link set and the index, each
// behind its own lock, none held while the disk is read.
#include "scan/TreeScan.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <new>
#include <system_error>

#include "folders/DirectoryReader.h"
#include "folders/FolderRead.h"
#include "scan/FolderListing.h"

namespace {

// The background workers' niceness: enough that the frame loop wins the
// processor whenever it wants it, while the scan still uses idle time.
const int kBackgroundNice = 19;
// What a worker is called in the system's thread list (at most 15 bytes), so
// a person or a test can see whether any is still there.
const char kWorkerName[] = "kelvane-scan";

// What the per-folder read hands over, collected into a FolderListing.
struct ListingCollector {
    FolderListing* listing;
    std::vector<std::pair<size_t, uint64_t>>* linked;  // (file index, inode) of multi-link files
};

void collect(void* context, const ListedEntry& entry) {
    auto& collector = *static_cast<ListingCollector*>(context);
    FolderListing& listing = *collector.listing;
    FolderListing::Item item;
    item.nameOffset = uint32_t(listing.names.size());
    item.nameLength = uint16_t(entry.nameLength);
    item.size = entry.folder ? 0 : entry.size;
    item.diskBytes = entry.folder ? 0 : entry.diskBytes;
    listing.names.append(entry.name, entry.nameLength);
    if (entry.folder) {
        listing.folders.push_back(item);
        return;
    }
    if (entry.links > 1) collector.linked->emplace_back(listing.files.size(), entry.inode);
    listing.files.push_back(item);
}

// A folder that is gone, or is no folder any more (a file or a link put in
// its place), since its parent was read.
bool vanishedError(int error) { return error == ENOENT || error == ENOTDIR || error == ELOOP; }

}  // namespace

TreeScan::TreeScan(std::string rootPath) : rootPath_(std::move(rootPath)), index_(std::make_unique<TreeIndex>()) {
    queue_.push_back(PendingFolder{TreeIndex::kRootFolder, ""});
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
        background_ = std::thread([this, threads] { scanAll(threads, true); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool TreeScan::run(int threads) {
    if (started_.exchange(true)) return false;
    startMs_ = nowMs();
    scanAll(threads, false);
    return finished_;
}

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

ScanProgress TreeScan::progress() const {
    ScanProgress progress;
    progress.started = started_;
    progress.finished = finished_;
    progress.folders = foldersRead_;
    progress.entries = entriesRead_;
    const uint64_t start = startMs_;
    const uint64_t end = endMs_;
    if (progress.started) progress.elapsedMs = (end ? end : nowMs()) - start;
    return progress;
}

// The helpers and this thread share the queue; when all have run dry and
// no stop came, the index works out its totals.
void TreeScan::scanAll(int threads, bool lowPriority) {
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back([this, lowPriority] { work(lowPriority); });
        } catch (const std::system_error&) {
            break;  // fewer helpers, the same result
        }
    }
    work(lowPriority);
    for (std::thread& helper : helpers) helper.join();
    if (!stopping_) {
        index_->finish();
        finished_ = true;
    }
    endMs_ = nowMs();
}

bool TreeScan::takeFolder(PendingFolder& next) {
    std::unique_lock<std::mutex> lock(queueMutex_);
    queueChanged_.wait(lock, [this] { return stopping_ || !queue_.empty() || busyWorkers_ == 0; });
    if (stopping_ || queue_.empty()) return false;  // stopped, or nothing left anywhere
    next = std::move(queue_.front());
    queue_.pop_front();
    ++busyWorkers_;
    return true;
}

void TreeScan::work(bool lowPriority) {
    // Nothing may escape a worker thread: out of memory for its own
    // buffers, it leaves the rest of the tree to the others (or unread).
    try {
        workOrThrow(lowPriority);
    } catch (const std::bad_alloc&) {
        queueChanged_.notify_all();
    }
}

void TreeScan::workOrThrow(bool lowPriority) {
    ::pthread_setname_np(::pthread_self(), kWorkerName);
    // Niceness is per thread on Linux; the frame thread keeps its own.
    if (lowPriority) ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), kBackgroundNice);
    DirectoryReader reader(rootPath_);
    FolderListing listing;
    std::vector<PendingFolder> found;
    PendingFolder pending;
    while (takeFolder(pending)) {
        found.clear();
        try {
            readFolder(reader, pending, listing, found);
        } catch (const std::bad_alloc&) {
            // Out of memory for this folder: it counts as unreadable.
            index_->markNotListed(pending.folder, TreeIndex::FolderState::Unreadable, 0, 0);
            found.clear();
        }
        ++foldersRead_;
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
        // Unreadable (no permission, too deep): its own sizes still count,
        // read through a descriptor that needs no read permission.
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
    uint64_t device = 0;
    if (::fstat(fd, &info) == 0) {
        listing.ownSize = uint64_t(info.st_size);
        listing.ownDiskBytes = uint64_t(info.st_blocks) * kStatBlockBytes;
        device = uint64_t(info.st_dev);
    }
    std::vector<std::pair<size_t, uint64_t>> linked;
    ListingCollector collector{&listing, &linked};
    // A stop is seen inside a folder too, so a worker in the middle of a
    // million entries ends as soon as one between two folders does. The
    // folder given up stays pending: the index holds no part of it.
    const bool whole = readOpenFolder(fd, "", collect, &collector, [this] { return stopping_.load(); });
    ::close(fd);
    if (!whole) return;
    if (!linked.empty()) markRepeatLinks(device, listing, linked);

    uint32_t firstSubfolder = 0;
    if (!index_->addListing(pending.folder, listing, firstSubfolder)) {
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
        found.push_back(PendingFolder{firstSubfolder + uint32_t(i), std::move(relative)});
    }
}

void TreeScan::markRepeatLinks(uint64_t device, FolderListing& listing,
                               const std::vector<std::pair<size_t, uint64_t>>& linked) {
    std::lock_guard<std::mutex> lock(linksMutex_);
    for (const auto& [file, inode] : linked) {
        if (!linksSeen_.emplace(device, inode).second) listing.files[file].repeatLink = true;
    }
}
