// Reading a built room's folder again, and the watch that says when.
#include "app/RoomRefresh.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <system_error>
#include <utility>

#include "app/AppObjects.h"
#include "camera/Camera.h"
#include "folders/DirectoryReader.h"
#include "folders/FolderRead.h"
#include "scan/FolderListing.h"
#include "scan/TreeIndex.h"
#include "world/Room.h"
#include "world/RoomTree.h"

namespace {

// One read fills the index's shape and the room's at once.
struct RefreshCollector {
    // All three point into the Read being filled, which owns the data and must outlive the
    // collector.
    FolderListing* listing;
    DirEntryArray* files;
    DirEntryArray* folders;
};

// The callback readOpenFolder gets, with a RefreshCollector as its context. Folders go into the
// room's shape with zero sizes, while the listing receives the entry as it was read.
void collect(void* context, const ListedEntry& entry) {
    auto& collector = *static_cast<RefreshCollector*>(context);
    collector.listing->add(entry);
    const std::string_view name(entry.name, entry.nameLength);
    if (entry.folder)
        collector.folders->push_back(DirEntry{name, 0, 0});
    else
        collector.files->push_back(DirEntry{name, entry.size, entry.diskBytes});
}

// The room's listing replaced, the camera and the start pose kept at
// their places in their rooms when the rooms below move.
void replaceListing(AppObjects& objects, Room& room, DirEntryArray files, const DirEntryArray& folders) {
    RoomTree& rooms = *objects.rooms;
    // Taken before the listing changes: the anchor ties the start pose to its room, so that
    // placeOf can find the pose again after the rooms have moved.
    const RoomTree::EyeAnchor start = rooms.anchorOf(objects.reach.startPosition());
    double shift[3];
    const Vector3 eye = objects.camera ? Vector3(objects.camera->eyePosition()) : Vector3();
    if (rooms.replaceListing(room, std::move(files), folders, eye, shift) && objects.camera) {
        objects.camera->shift(shift);
        objects.reach.layoutMoved(shift, rooms.placeOf(start, objects.reach.startPosition()));
    }
}

// With the room trace on (a test hook): the totals of the refreshed folder
// and of every folder above it, "totals: ./a/b/ BYTES", root last.
void traceTotals(const TreeIndex& index, std::string relative) {
    static const bool trace = std::getenv("KELVANE_TRACE_ROOM") != nullptr;
    if (!trace) return;
    for (;;) {
        const uint32_t folder = index.folderAt(relative);
        FolderTotals totals;
        // The walk upwards ends early at a folder the index does not know or has no totals for.
        if (folder == TreeIndex::kNoFolder || !index.totals(folder, totals)) break;
        std::printf("totals: ./%s %llu\n", relative.c_str(), static_cast<unsigned long long>(totals.bytes));
        if (relative.empty()) break;
        // The path ends with a slash, so the search starts before it: "a/b/" has 4 characters, the
        // search from index 2 finds the slash at 1 and leaves "a/". That one has no earlier slash
        // and becomes "", the root, which is printed before the loop ends.
        const size_t slash = relative.rfind('/', relative.size() - 2);
        relative = slash == std::string::npos ? "" : relative.substr(0, slash + 1);
    }
    std::fflush(stdout);
}

void collectListing(void* context, const ListedEntry& entry) { static_cast<FolderListing*>(context)->add(entry); }

// The folders below the listing's subfolders that the index does not have
// (or has as gone), breadth first, in the order the index takes them in.
void readNewSubtrees(DirectoryReader& reader, const std::string& relative, const FolderListing& listing,
                     const TreeIndex& index, SubtreeListing& out) {
    std::deque<std::string> queue;
    auto queueFolders = [&queue](const std::string& folder, const FolderListing& from) {
        for (const FolderListing::Item& item : from.folders)
            queue.push_back(folder + from.names.substr(item.nameOffset, item.nameLength) + "/");
    };
    for (const FolderListing::Item& item : listing.folders) {
        const std::string path = relative + listing.names.substr(item.nameOffset, item.nameLength) + "/";
        const uint32_t id = index.folderAt(path);
        // A subfolder the index already holds, and not as vanished, is skipped with everything
        // below it; only the others are walked.
        if (id == TreeIndex::kNoFolder || index.state(id) == TreeIndex::FolderState::Vanished) queue.push_back(path);
    }
    while (!queue.empty()) {
        const std::string path = std::move(queue.front());
        queue.pop_front();
        SubtreeListing::Folder folder;
        const int fd = reader.openFolderBelowRoot(path, false);
        if (fd >= 0) {
            struct stat info;
            if (::fstat(fd, &info) == 0) {
                // st_size is the folder's own length and st_blocks the space it takes on disk,
                // counted in blocks, hence the factor. If fstat fails, both fields keep their
                // initial values and the listing is still read.
                folder.listing.ownSize = uint64_t(info.st_size);
                folder.listing.ownDiskBytes = uint64_t(info.st_blocks) * kStatBlockBytes;
            }
            folder.listed = readOpenFolder(fd, "", collectListing, &folder.listing);
            ::close(fd);
            if (folder.listed) queueFolders(path, folder.listing);
        }
        // Each folder taken off the queue gives one entry, even when it could not be opened or
        // read. Leaving one out would break the order the index relies on to match entries to
        // folders. Nothing below an unlisted folder is queued.
        out.folders.push_back(std::move(folder));
    }
}

}  // namespace

// Runs on the worker thread that follow starts, so it opens a DirectoryReader of its own and
// touches no room: all it finds goes back in the Read, for apply to take in later. A folder that
// cannot be opened leaves ok unset and the system's reason in why.
RoomRefresh::Read RoomRefresh::readFolder(const std::string& rootPath, const std::string& relative,
                                          const TreeIndex* index) {
    Read read;
    DirectoryReader reader(rootPath);
    const int fd = reader.openFolderBelowRoot(relative, false);
    if (fd < 0) {
        read.why = std::strerror(errno);
        return read;
    }
    struct stat info;
    if (::fstat(fd, &info) == 0) {
        read.listing.ownSize = uint64_t(info.st_size);
        read.listing.ownDiskBytes = uint64_t(info.st_blocks) * kStatBlockBytes;
    }
    RefreshCollector collector{&read.listing, &read.files, &read.folders};
    try {
        readOpenFolder(fd, "", collect, &collector);
        read.ok = true;
        // New subtrees matter only to a finished index; without one, `below` stays empty and just
        // the folder itself is read.
        if (index && index->finished()) readNewSubtrees(reader, relative, read.listing, *index, read.below);
    } catch (const std::bad_alloc&) {
        read.why = "not enough memory";
    }
    ::close(fd);
    return read;
}

// Takes a successful read into the index first, if its scan has finished, and then into the room.
// The room's path must start with the root's, which follow checks before it starts the read. The
// file list is moved out, so the Read is spent afterwards.
void RoomRefresh::apply(AppObjects& objects, Room& room, Read& read) {
    const std::string rootPath = objects.root->path();
    const std::string relative = room.path().substr(rootPath.size());
    if (objects.scan && objects.scan->index().finished()) {
        TreeIndex& index = objects.scan->index();
        const uint32_t folder = index.folderAt(relative);
        if (folder != TreeIndex::kNoFolder && index.refreshFolder(folder, read.listing, &read.below))
            traceTotals(index, relative);
    }
    replaceListing(objects, room, std::move(read.files), read.folders);
}

RoomRefresh::~RoomRefresh() {
    // Waiting on a future that holds no result to come is undefined, hence the test.
    if (worker_.valid()) worker_.wait();
}

void RoomRefresh::takeOut(AppObjects& objects, Room& room, const std::string& name, bool folder) {
    const std::string rootPath = objects.root->path();
    const std::string path = room.path();
    if (path.compare(0, rootPath.size(), rootPath) != 0) return;
    const std::string relative = path.substr(rootPath.size());
    Read read;
    read.ok = true;
    try {
        TreeIndex* index = objects.scan ? &objects.scan->index() : nullptr;
        // Without a finished index the id is kNoFolder, so the tests of id below also keep a null
        // index from being used.
        const uint32_t id = index && index->finished() ? index->folderAt(relative) : uint32_t(TreeIndex::kNoFolder);
        if (id != TreeIndex::kNoFolder) {
            // No folder is opened here, so its own sizes are carried over from the index.
            read.listing.ownSize = index->ownSize(id);
            read.listing.ownDiskBytes = index->ownDiskBytes(id);
        }
        ListedEntry entry;
        for (const DirEntry& file : room.files()) {
            if (!folder && file.name == name) continue;
            entry.name = file.name.data();
            entry.nameLength = file.name.size();
            entry.folder = false;
            entry.size = file.size;
            entry.diskBytes = file.diskBytes;
            read.listing.add(entry);
            read.files.push_back(file);
        }
        for (const DirEntry& sub : room.subfolders()) {
            if (folder && sub.name == name) continue;
            // Reset, or the last file's size and disk bytes would be carried into the folder
            // entries.
            entry = ListedEntry();
            entry.name = sub.name.data();
            entry.nameLength = sub.name.size();
            entry.folder = true;
            read.listing.add(entry);
            read.folders.push_back(sub);
        }
        if (id != TreeIndex::kNoFolder && index->refreshFolder(id, read.listing)) traceTotals(*index, relative);
        replaceListing(objects, room, std::move(read.files), read.folders);
    } catch (const std::bad_alloc&) {
        // The worker's read below brings the change in.
    }
    // Read first, but not asked for with R: no line of its own.
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), &room), waiting_.end());
    waiting_.insert(waiting_.begin(), &room);
    // Forgetting the last read's time lets follow read the room without the wait of kMinRefreshMs.
    lastRead_.erase(&room);
}

// Erasing before inserting moves a room already queued to the front instead of listing it twice.
// Being in asked_ spares it the wait between reads and earns it a line of news; asking again
// before that line is made adds no second one.
void RoomRefresh::request(Room& room) {
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), &room), waiting_.end());
    waiting_.insert(waiting_.begin(), &room);
    if (std::find(asked_.begin(), asked_.end(), &room) == asked_.end()) asked_.push_back(&room);
}

std::string RoomRefresh::takeNews() {
    std::string news;
    // The swap empties news_, so a line is handed out once; with no news the result is empty.
    news.swap(news_);
    return news;
}

void RoomRefresh::watchNewRooms(AppObjects& objects) {
    const size_t count = objects.rooms->roomCount();
    if (count <= roomsSeen_) return;
    // Rooms are only added, newest first in the tree's walk.
    size_t fresh = count - roomsSeen_;
    // Counted before the watches are added, so a room whose folder cannot be opened is not tried
    // again on the next call. With 10 rooms seen and 13 now, the loop visits the first 3.
    roomsSeen_ = count;
    const std::string rootPath = objects.root->path();
    for (Room* room = objects.rooms->firstRoom(); room && fresh > 0 && !limitReached_;
         room = room->nextRoom(), --fresh) {
        const std::string path = room->path();
        if (path.compare(0, rootPath.size(), rootPath) != 0) continue;
        const int fd = objects.reader->openFolderBelowRoot(path.substr(rootPath.size()), true);
        if (fd < 0) continue;
        // The key is the index the room will get in byKey_. The room is appended only when the
        // watch was added, which keeps keys and indices in step.
        const FolderWatch::Added added = watch_.add(fd, byKey_.size());
        ::close(fd);
        if (added == FolderWatch::Added::Watching) {
            byKey_.push_back(room);
        } else if (added == FolderWatch::Added::LimitReached) {
            // Ends this loop and keeps later calls from trying more rooms; the watches already
            // added go on.
            limitReached_ = true;
            watchProblem_ =
                "The system's limit of folder watches is reached: rooms built from now on do not follow the "
                "disk (R reads one again)";
        }
    }
}

// One step of the refresh, which does not wait for the disk read: queue the rooms whose folders
// changed, take in a finished read, then start at most one new one. A single read runs at a time,
// so reading_ is enough to tell whose it is. `now` is in milliseconds.
void RoomRefresh::follow(AppObjects& objects, uint32_t now) {
    if (!objects.worldIsDisk || !objects.root) return;
    watchNewRooms(objects);
    for (const uint64_t key : watch_.changed()) {
        Room* room = key < byKey_.size() ? byKey_[key] : nullptr;
        // A room already waiting is not queued again, so a burst of changes in one folder leads to
        // one read.
        if (room && std::find(waiting_.begin(), waiting_.end(), room) == waiting_.end()) waiting_.push_back(room);
    }
    const std::string rootPath = objects.root->path();
    // A wait of zero seconds only asks whether the read is done. The get below then leaves worker_
    // invalid, which lets the next read start in this same call.
    if (worker_.valid() && worker_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        Read read = worker_.get();
        Room& room = *reading_;
        reading_ = nullptr;
        const auto asked = std::find(asked_.begin(), asked_.end(), &room);
        // A failed read leaves the index and the room as they were; the reason is told only if R
        // asked for the read.
        if (read.ok) apply(objects, room, read);
        if (asked != asked_.end()) {
            news_ = read.ok ? "Read " + room.path() + " again" : "Cannot read " + room.path() + " again: " + read.why;
            asked_.erase(asked);
        }
    }
    if (worker_.valid()) return;
    // The first room whose turn has come: one R asked for, or one whose
    // last read is long enough ago.
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        Room* room = *it;
        const bool asked = std::find(asked_.begin(), asked_.end(), room) != asked_.end();
        const auto last = lastRead_.find(room);
        // Too soon for this room: it stays queued for a later call, and the rooms behind it get
        // their chance now.
        if (!asked && last != lastRead_.end() && now - last->second < kMinRefreshMs) continue;
        // This invalidates the iterator, so every path from here must leave the loop.
        waiting_.erase(it);
        const std::string path = room->path();
        if (path.compare(0, rootPath.size(), rootPath) != 0) break;
        // Stamped when the read starts, not when it ends: a change noticed meanwhile queues the
        // room again, and its wait counts from here.
        lastRead_[room] = now;
        reading_ = room;
        try {
            const TreeIndex* index = objects.scan ? &objects.scan->index() : nullptr;
            // std::async copies both strings for the worker, but the index goes as a bare pointer
            // and must outlive the read.
            worker_ = std::async(std::launch::async, readFolder, rootPath, path.substr(rootPath.size()), index);
        } catch (const std::system_error&) {
            reading_ = nullptr;  // no thread now: the watch or R asks again
        }
        break;
    }
}
