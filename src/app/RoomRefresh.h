// RoomRefresh: keeps built rooms true to the disk while the viewer runs.
// R or F5 reads the room under the eye again; every built room's folder is
// watched (folders/FolderWatch), and a room whose folder changed is read
// again within a frame or two, at most every kMinRefreshMs. A read replaces
// the room's files (its blocks) and, once the scan has its totals, the
// folder's entries in the index, whose totals then change up to the root.
// Subfolders created since the room was built get no opening until the
// viewer starts again; a subfolder gone leaves its opening, but its bytes
// leave every total.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "folders/FolderWatch.h"

struct AppObjects;
class Room;

class RoomRefresh {
public:
    // A busy folder (a download being written) is read again at most this
    // often: a room of 100,000 files takes a good part of a frame to read.
    static constexpr uint32_t kMinRefreshMs = 250;

    // Once a frame: watches rooms built since the last call and reads again
    // the rooms whose folders changed. now in ms.
    void follow(AppObjects& objects, uint32_t now);
    // Reads the room's folder again now; false with `why` when it could
    // not be read (the room keeps what it showed).
    bool refresh(AppObjects& objects, Room& room, std::string& why);
    // Said once, the first time the system's limit of watches is reached;
    // empty before.
    const std::string& watchProblem() const { return watchProblem_; }
    size_t watchedRooms() const { return watched_; }

private:
    FolderWatch watch_;
    std::vector<Room*> byKey_;                      // key of a watch: index here
    std::unordered_map<Room*, uint32_t> lastRead_;  // ms of each room's last refresh
    std::vector<Room*> waiting_;                    // changed, read again once its time comes
    size_t roomsSeen_ = 0;                          // the tree's room count at the last look
    size_t watched_ = 0;
    bool limitReached_ = false;
    std::string watchProblem_;
};
