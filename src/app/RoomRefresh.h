// RoomRefresh: keeps built rooms true to the disk while the viewer runs.
// R or F5 asks for the room under the eye; every built room's folder is
// watched (folders/FolderWatch), and a room whose folder changed is asked
// for within a frame, each at most every kMinRefreshMs. The folder is read
// on a worker thread (with its own reader, under the root's descriptor);
// the frame thread only takes the result in: the room's files (its blocks)
// and openings (a subfolder made gets one, one gone loses it) and, once the
// scan has its totals, the folder's entries in the index, whose totals then
// change up to the root (a subfolder made since the scan is read whole on
// the worker and comes in with its totals). So a frame never waits for a
// listing.
#pragma once

#include <cstdint>
#include <future>
#include <string>
#include <unordered_map>
#include <vector>

#include "folders/DirEntryArray.h"
#include "folders/FolderWatch.h"
#include "scan/FolderListing.h"
#include "scan/SubtreeListing.h"

struct AppObjects;
class Room;
class TreeIndex;

class RoomRefresh {
public:
    // A busy folder (a download being written) is read again at most this
    // often, so its reads leave the worker idle most of the time.
    static constexpr uint32_t kMinRefreshMs = 250;

    // One read of a folder, in the index's shape and the room's.
    struct Read {
        bool ok = false;
        std::string why;  // when not ok
        FolderListing listing;
        DirEntryArray files;
        DirEntryArray folders;
        SubtreeListing below;  // what lies below the subfolders the index does not have
    };
    // Reads the folder `relative` below rootPath as the listing does (any
    // thread: it opens its own root descriptor). With a finished index,
    // the subfolders it does not have (made since the scan) are read
    // whole, breadth first, so their bytes come into the totals.
    static Read readFolder(const std::string& rootPath, const std::string& relative, const TreeIndex* index = nullptr);
    // Takes a read of the room's folder in: the index (once it has its
    // totals), the room's files and its openings (the eye keeps its place
    // in its room when rooms below move). Frame thread.
    static void apply(AppObjects& objects, Room& room, Read& read);

    RoomRefresh() = default;
    ~RoomRefresh();  // waits for a read under way
    RoomRefresh(const RoomRefresh&) = delete;
    RoomRefresh& operator=(const RoomRefresh&) = delete;

    // Once a frame: watches rooms built since the last call, takes in a
    // finished read and starts the next one. now in ms.
    void follow(AppObjects& objects, uint32_t now);
    // Asks for the room to be read again on the worker, before any room the
    // watch asked for, whatever the time since its last read.
    void request(Room& room);
    // An entry of the room's folder is gone (moved to the trash): takes it
    // out of the room and of the index at once, from what they hold, with
    // no read of the disk (its block goes and every total above drops in
    // this frame), then asks the worker to read the folder again, which
    // brings in whatever else changed. Frame thread.
    void takeOut(AppObjects& objects, Room& room, const std::string& name, bool folder);
    // What a read asked for with request() gave, once, for the overlay
    // ("Read /a/b/ again"); empty otherwise.
    std::string takeNews();
    // Whether a frame is wanted for the disk's sake: a read under way or
    // waiting, or changes the watch has not handed over yet.
    bool wantsFrame() const { return worker_.valid() || !waiting_.empty() || watch_.hasNews(); }
    // Said once, the first time the system's limit of watches is reached;
    // empty before.
    const std::string& watchProblem() const { return watchProblem_; }

private:
    void watchNewRooms(AppObjects& objects);

    FolderWatch watch_;
    std::vector<Room*> byKey_;                      // key of a watch: index here
    std::unordered_map<Room*, uint32_t> lastRead_;  // ms of each room's last read
    std::vector<Room*> waiting_;                    // to be read, asked-for rooms first
    std::vector<Room*> asked_;                      // rooms R asked for, not read yet
    Room* reading_ = nullptr;                       // the room the worker reads
    std::future<Read> worker_;
    std::string news_;
    size_t roomsSeen_ = 0;  // the tree's room count at the last look
    bool limitReached_ = false;
    std::string watchProblem_;
};
