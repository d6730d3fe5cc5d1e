// SquarifiedLayout: a room floor's treemap. Given the bytes of a room's
// entries it gives each entry a rectangle of the floor whose area follows
// its size, laid out the squarified way: entries largest first, from the
// floor's low corner (x, y), in rows along the floor's shorter free side,
// each row taking entries while that keeps its cells' worst aspect ratio
// from growing. Pure geometry: no GL, no rooms; the caller maps cells to
// openings and blocks.
#pragma once

#include <cstdint>
#include <vector>

class SquarifiedLayout {
public:
    // An axis-aligned rectangle: low corner (x, y), extents >= 0.
    struct Cell {
        double x = 0.0;
        double y = 0.0;
        double width = 0.0;
        double height = 0.0;

        double area() const { return width * height; }
        // The cell shrunk on all four sides by `fraction` of its shorter
        // side (clamped to 0..kMaxInset), about its centre: a block stands
        // a little inside its cell, and neighbours keep an even gap however
        // long and thin the cells are.
        Cell inset(double fraction) const;
    };

    // Every entry gets at least this share of the floor that it would have
    // if all entries were the same size: an empty file's cell then has about
    // a third of an average cell's side, enough to see and pick from where
    // its neighbours are readable, while all such floors together take at
    // most a tenth of the room from the large entries.
    static constexpr double kLeastShareOfEven = 0.1;
    // An inset of half the shorter side would leave a line; this keeps some
    // area in every inset cell.
    static constexpr double kMaxInset = 0.45;

    // The share of the floor (0..1, summing to 1) that each entry's cell
    // gets: its share of the bytes, raised to kLeastShareOfEven / n when
    // below, then all scaled back to sum to 1. With no bytes at all, every
    // entry gets the same share. Same indexing as `sizes`.
    static std::vector<double> shares(const std::vector<uint64_t>& sizes);

    // One cell per entry of `sizes` (same indexing), tiling `floor`: cell
    // areas are floor area x shares(sizes), cells meet edge to edge with no
    // overlap, and the largest entry's cell has its low corner at the
    // floor's. Equal sizes are placed in input order, so the result depends
    // on the input alone. No entries give no cells; one fills the floor.
    // A non-finite corner coordinate or extent, or a negative extent,
    // counts as 0; a floor without area is cut into a strip of zero-area
    // cells along its longer side, lengths by share, largest first from the
    // corner, so callers still get every cell in place.
    // O(n log n) in the number of entries.
    static std::vector<Cell> layout(const std::vector<uint64_t>& sizes, const Cell& floor);
};
