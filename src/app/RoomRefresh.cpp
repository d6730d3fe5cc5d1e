// Reading a built room's folder again, and the watch that says when.
#include "app/RoomRefresh.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/AppObjects.h"
#include "folders/DirectoryReader.h"
#include "folders/FolderRead.h"
#include "scan/FolderListing.h"
#include "scan/TreeIndex.h"
#include "world/Room.h"
#include "world/RoomTree.h"

namespace {

// One read fills the index's shape and the room's at once.
struct RefreshCollector {
    FolderListing* listing;
    DirEntryArray* files;
};

void collect(void* context, const ListedEntry& entry) {
    auto& collector = *static_cast<RefreshCollector*>(context);
    FolderListing& listing = *collector.listing;
    FolderListing::Item item;
    item.nameOffset = uint32_t(listing.names.size());
    item.nameLength = uint16_t(entry.nameLength);
    item.size = entry.folder ? 0 : entry.size;
    listing.names.append(entry.name, entry.nameLength);
    if (entry.folder) {
        listing.folders.push_back(item);
        return;
    }
    listing.files.push_back(item);
    collector.files->push_back(DirEntry{std::string_view(entry.name, entry.nameLength), entry.size});
}

// With the room trace on (a test hook): the totals of the refreshed folder
// and of every folder above it, "totals: ./a/b/ BYTES", root last.
void traceTotals(const TreeIndex& index, std::string relative) {
    static const bool trace = std::getenv("KELVANE_TRACE_ROOM") != nullptr;
    if (!trace) return;
    for (;;) {
        const uint32_t folder = index.folderAt(relative);
        FolderTotals totals;
        if (folder == TreeIndex::kNoFolder || !index.totals(folder, totals)) break;
        std::printf("totals: ./%s %llu\n", relative.c_str(), static_cast<unsigned long long>(totals.bytes));
        if (relative.empty()) break;
        const size_t slash = relative.rfind('/', relative.size() - 2);
        relative = slash == std::string::npos ? "" : relative.substr(0, slash + 1);
    }
    std::fflush(stdout);
}

}  // namespace

bool RoomRefresh::refresh(AppObjects& objects, Room& room, std::string& why) {
    const std::string rootPath = objects.root->path();
    const std::string path = room.path();
    if (path.compare(0, rootPath.size(), rootPath) != 0) {
        why = "the room lies outside the root";
        return false;
    }
    const std::string relative = path.substr(rootPath.size());
    const int fd = objects.reader->openFolderBelowRoot(relative, false);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    FolderListing listing;
    DirEntryArray files;
    struct stat info;
    if (::fstat(fd, &info) == 0) listing.ownSize = uint64_t(info.st_size);
    RefreshCollector collector{&listing, &files};
    readOpenFolder(fd, "", collect, &collector);
    ::close(fd);
    if (objects.scan && objects.scan->index().finished()) {
        TreeIndex& index = objects.scan->index();
        const uint32_t folder = index.folderAt(relative);
        if (folder != TreeIndex::kNoFolder && index.refreshFolder(folder, listing)) traceTotals(index, relative);
    }
    objects.rooms->replaceFiles(room, std::move(files));
    return true;
}

void RoomRefresh::follow(AppObjects& objects, uint32_t now) {
    if (!objects.worldIsDisk || !objects.root) return;
    const size_t count = objects.rooms->roomCount();
    if (count > roomsSeen_) {
        // Rooms are only added, newest first in the tree's walk.
        size_t fresh = count - roomsSeen_;
        roomsSeen_ = count;
        const std::string rootPath = objects.root->path();
        for (Room* room = objects.rooms->firstRoom(); room && fresh > 0 && !limitReached_;
             room = room->nextRoom(), --fresh) {
            const std::string path = room->path();
            if (path.compare(0, rootPath.size(), rootPath) != 0) continue;
            const int fd = objects.reader->openFolderBelowRoot(path.substr(rootPath.size()), true);
            if (fd < 0) continue;
            const FolderWatch::Added added = watch_.add(fd, byKey_.size());
            ::close(fd);
            if (added == FolderWatch::Added::Watching) {
                byKey_.push_back(room);
                ++watched_;
            } else if (added == FolderWatch::Added::LimitReached) {
                limitReached_ = true;
                watchProblem_ =
                    "The system's limit of folder watches is reached: rooms built from now on do not follow the "
                    "disk (R reads one again)";
            }
        }
    }
    for (const uint64_t key : watch_.changed()) {
        Room* room = key < byKey_.size() ? byKey_[key] : nullptr;
        if (room && std::find(waiting_.begin(), waiting_.end(), room) == waiting_.end()) waiting_.push_back(room);
    }
    std::vector<Room*> later;
    for (Room* room : waiting_) {
        const auto last = lastRead_.find(room);
        if (last != lastRead_.end() && now - last->second < kMinRefreshMs) {
            later.push_back(room);
            continue;
        }
        std::string why;
        refresh(objects, *room, why);
        lastRead_[room] = now;
    }
    waiting_.swap(later);
}
