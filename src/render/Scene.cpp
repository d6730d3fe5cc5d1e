// Scene construction and the room registry. The registry owns every room;
// the newest-first walk goes through each room's nextRoom link, so a child
// room (always built after its parent) wins on the boundary plane they share.
#include "render/Scene.h"

#include <utility>

#include "world/Room.h"

static_assert(Room::PanelCount == 5, "the Scene keeps one panel per face of a room");

Scene::Scene(const float* colours, uint16_t colourCount, const SurfaceStyle& roomStyle, const SurfaceStyle& blockStyle)
    : colours_(colours, colours + size_t(colourCount) * 3),
      colourCount_(colourCount),
      roomStyle_(roomStyle),
      blockStyle_(blockStyle),
      roomPanels_(Room::facePanels(roomStyle.displayList, roomStyle.texture, roomStyle.colourIndex)) {}

// Rooms own no rooms, so the vector releases them one by one without any
// recursion, however large the tree.
Scene::~Scene() = default;

Room* Scene::registerRoom(std::unique_ptr<Room> room) {
    if (!room) return nullptr;
    Room* raw = room.get();
    // Only the reserve and the push may throw; the links are set after. A
    // room from a path is given its bounds in the world's frame.
    if (!raw->parent()) treeTops_.reserve(treeTops_.size() + 1);
    rooms_.push_back(std::move(room));
    if (!raw->parent())
        treeTops_.push_back(TreeTop{raw, Vector3(raw->minCorner().x, raw->minCorner().y, raw->maxCorner().z),
                                    Vector3(raw->maxCorner().x, raw->maxCorner().y, raw->maxCorner().z)});
    raw->setNextRoom(firstRoom_);
    if (inFrame_) builtThisFrame_ = true;
    firstRoom_ = raw;
    return raw;
}

void Scene::setStartRoom(Room* room) { startRoom_ = room; }

Room* Scene::roomAt(const Vector3& point) const {
    for (Room* room = firstRoom_; room; room = room->nextRoom()) {
        if (room->containsPoint(point)) return room;
    }
    return nullptr;
}

Room* Scene::buildRoomAtPath(Room& from, const std::string& relative, DirectoryReader& reader) {
    Room* room = &from;
    size_t start = 0;
    while (room && start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string name = relative.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".") continue;
        if (name == "..") return nullptr;
        // The openings follow the room's subfolders one for one.
        Portal* step = nullptr;
        const DirEntryArray& subfolders = room->subfolders();
        for (size_t k = 0; k < subfolders.size(); ++k)
            if (subfolders[k].name == name) step = &room->portals()[k];
        if (!step) return nullptr;
        if (!step->hasChildRoom()) step->buildChildRoom(reader, *this);
        room = step->childRoom();
    }
    return room;
}
