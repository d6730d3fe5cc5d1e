// RoomLayout: how a room lays its entries out on its floor. The grid is the
// viewer's own: openings on an n x n grid, blocks in layers of a 3 x 3
// grid. The size layout makes the floor a treemap of the entries by bytes:
// each opening and each file's block takes a cell whose area follows its
// size (world/SquarifiedLayout), and a room under an opening is the
// rectangle of its cell.
#pragma once

#include <cstdint>

enum class RoomLayout : uint8_t {
    Grid,
    Size,
};
