// RoomBits: a room tree's geometry as raw float bits, so tests of the layout
// and of the floating origin can say "nothing moved" bit for bit, and the
// root room those tests open their tree with. No GL.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "folders/DirectoryReader.h"
#include "world/Room.h"
#include "world/RoomTree.h"

inline uint32_t floatBits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Every float of a room and of its openings, to compare bit for bit.
inline std::vector<uint32_t> floatsOf(const Room& room) {
    std::vector<uint32_t> out;
    for (const Vector3* v : {&room.minCorner(), &room.maxCorner(), &room.centre()})
        for (int a = 0; a < 3; ++a) out.push_back(floatBits((*v)[a]));
    for (const Portal& p : room.portals())
        for (const Vector3* v : {&p.nearCorner(), &p.farCorner()})
            for (int a = 0; a < 3; ++a) out.push_back(floatBits((*v)[a]));
    return out;
}

// Every room of the tree by path, each as floatsOf gives it.
inline std::map<std::string, std::vector<uint32_t>> snapshot(const RoomTree& rooms) {
    std::map<std::string, std::vector<uint32_t>> out;
    for (const Room* r = rooms.firstRoom(); r; r = r->nextRoom()) out[r->path()] = floatsOf(*r);
    return out;
}

// Registers the root room over `path` (the unit cube about the origin) as
// the tree's start room, as the viewer opens its world.
inline Room* openRootRoom(RoomTree& rooms, const std::string& path, DirectoryReader& reader) {
    Room* root = rooms.registerRoom(std::make_unique<Room>(path, reader, Vector3(-1, -1, -1), Vector3(1, 1, 1)));
    rooms.setStartRoom(root);
    return root;
}
