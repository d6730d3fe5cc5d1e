// SquarifiedLayout: on a table of floors and entry sizes, the cells tile
// the floor, follow their shares, start from the corner and stay near
// square; the minimum share, the edge cases and the inset on their own.
#include "world/SquarifiedLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using Cell = SquarifiedLayout::Cell;

constexpr uint64_t kTebibyte = uint64_t(1) << 40;

struct Fixture {
    std::string name;
    std::vector<uint64_t> sizes;
    Cell floor;
};

// Sizes spread over the whole 64-bit range on a log scale, one in ten
// empty; a fixed seed so that every run lays out the same entries.
std::vector<uint64_t> spreadSizes(size_t count) {
    std::mt19937_64 random(25);
    std::vector<uint64_t> sizes(count);
    for (uint64_t& bytes : sizes) {
        const uint64_t draw = random();
        bytes = draw % 10 == 0 ? 0 : random() >> (draw % 64);
    }
    return sizes;
}

std::vector<Fixture> fixtures() {
    return {
        {"textbook", {6, 6, 4, 3, 2, 2, 1}, {0, 0, 6, 4}},
        {"sixteenEqual", std::vector<uint64_t>(16, 4096), {0, 0, 1, 1}},
        {"zerosAmongOthers", {0, 500, 0, 20, 7, 0, 1000, 3}, {-1, -1, 2, 2}},
        {"allEmpty", {0, 0, 0, 0, 0}, {0, 0, 3, 1}},
        {"byteAndTebibyte", {1, kTebibyte}, {0, 0, 2, 2}},
        {"largestSizes", {UINT64_MAX, 1, UINT64_MAX, 0}, {0, 0, 2, 2}},
        {"oneEntry", {42}, {3, -2, 5, 1}},
        {"tallFloorOffCentre", {9, 1, 300, 40, 40, 2, 77, 5, 5, 5}, {-3, 5, 1, 10}},
        {"thousandEqual", std::vector<uint64_t>(1000, 7), {0, 0, 2, 2}},
        {"hundredThousandSpread", spreadSizes(100000), {-1, -1, 2, 2}},
        {"oneGiantManyEmpty",
         [] {
             std::vector<uint64_t> sizes(20000, 0);
             sizes[12345] = kTebibyte;
             return sizes;
         }(),
         {0, 0, 4, 1}},
    };
}

double aspect(const Cell& cell) { return std::max(cell.width, cell.height) / std::min(cell.width, cell.height); }

// Pairs of cells that share more than an edge, found through a grid of
// buckets so that a hundred thousand cells stay cheap to check.
size_t overlappingPairs(const std::vector<Cell>& cells, const Cell& floor) {
    const size_t grid = 128;
    const double tolerance = 1e-9 * std::max(floor.width, floor.height);
    std::vector<std::vector<size_t>> buckets(grid * grid);
    auto bucketOf = [&](double value, double low, double extent) {
        const double at = (value - low) / extent * double(grid);
        return std::min(grid - 1, size_t(std::max(0.0, at)));
    };
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell& c = cells[i];
        // A cell without area overlaps nothing (the caller flags it apart).
        if (!(c.width > 0.0 && c.height > 0.0 && std::isfinite(c.x) && std::isfinite(c.y))) continue;
        const size_t bx0 = bucketOf(c.x + tolerance, floor.x, floor.width);
        const size_t bx1 = bucketOf(c.x + c.width - tolerance, floor.x, floor.width);
        const size_t by0 = bucketOf(c.y + tolerance, floor.y, floor.height);
        const size_t by1 = bucketOf(c.y + c.height - tolerance, floor.y, floor.height);
        for (size_t by = by0; by <= by1; ++by)
            for (size_t bx = bx0; bx <= bx1; ++bx) buckets[by * grid + bx].push_back(i);
    }
    size_t pairs = 0;
    for (const std::vector<size_t>& bucket : buckets)
        for (size_t a = 0; a < bucket.size(); ++a)
            for (size_t b = a + 1; b < bucket.size(); ++b) {
                const Cell& p = cells[bucket[a]];
                const Cell& q = cells[bucket[b]];
                const double across = std::min(p.x + p.width, q.x + q.width) - std::max(p.x, q.x);
                const double up = std::min(p.y + p.height, q.y + q.height) - std::max(p.y, q.y);
                if (across > tolerance && up > tolerance) ++pairs;
            }
    return pairs;
}

TEST(SquarifiedLayoutTest, CellsTileTheFloorWithoutOverlap) {
    for (const Fixture& f : fixtures()) {
        SCOPED_TRACE(f.name);
        const std::vector<Cell> cells = SquarifiedLayout::layout(f.sizes, f.floor);
        ASSERT_EQ(cells.size(), f.sizes.size());
        const double tolerance = 1e-9 * std::max(f.floor.width, f.floor.height);
        double areaSum = 0.0;
        size_t bad = 0;
        for (const Cell& c : cells) {
            // Every cell has a real extent both ways and lies on the floor.
            const bool good = std::isfinite(c.x) && std::isfinite(c.y) && c.width > 0.0 && c.height > 0.0 &&
                              c.x >= f.floor.x - tolerance && c.y >= f.floor.y - tolerance &&
                              c.x + c.width <= f.floor.x + f.floor.width + tolerance &&
                              c.y + c.height <= f.floor.y + f.floor.height + tolerance;
            if (!good) ++bad;
            areaSum += c.area();
        }
        EXPECT_EQ(bad, 0u);
        EXPECT_NEAR(areaSum, f.floor.area(), 1e-9 * f.floor.area());
        EXPECT_EQ(overlappingPairs(cells, f.floor), 0u);
    }
}

TEST(SquarifiedLayoutTest, CellAreasFollowTheirSharesAndTheLargestTakesTheCorner) {
    for (const Fixture& f : fixtures()) {
        SCOPED_TRACE(f.name);
        const std::vector<Cell> cells = SquarifiedLayout::layout(f.sizes, f.floor);
        const std::vector<double> shares = SquarifiedLayout::shares(f.sizes);
        ASSERT_EQ(cells.size(), f.sizes.size());
        ASSERT_EQ(shares.size(), f.sizes.size());
        double shareSum = 0.0;
        size_t off = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            shareSum += shares[i];
            if (std::fabs(cells[i].area() / f.floor.area() - shares[i]) > 0.01 * shares[i]) ++off;
        }
        EXPECT_NEAR(shareSum, 1.0, 1e-9);
        EXPECT_EQ(off, 0u);
        // The first of the largest entries sits at the floor's low corner.
        const size_t largest = size_t(std::max_element(f.sizes.begin(), f.sizes.end()) - f.sizes.begin());
        EXPECT_DOUBLE_EQ(cells[largest].x, f.floor.x);
        EXPECT_DOUBLE_EQ(cells[largest].y, f.floor.y);
    }
}

TEST(SquarifiedLayoutTest, SharesGiveSmallEntriesTheirMinimum) {
    const double least = SquarifiedLayout::kLeastShareOfEven;
    const struct {
        const char* name;
        std::vector<uint64_t> sizes;
        std::vector<double> shares;
    } cases[] = {
        {"byBytesWhenAllAreLargeEnough", {1, 1, 2}, {0.25, 0.25, 0.5}},
        {"emptyBesideFull", {0, 100}, {least / 2 / (1 + least / 2), 1 / (1 + least / 2)}},
        {"byteBesideTebibyte", {1, kTebibyte}, {least / 2 / (1 + least / 2), 1 / (1 + least / 2)}},
        {"allEmptyShareEvenly", {0, 0, 0, 0}, {0.25, 0.25, 0.25, 0.25}},
        {"oneEntryTakesAll", {0}, {1.0}},
        {"none", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> shares = SquarifiedLayout::shares(c.sizes);
        ASSERT_EQ(shares.size(), c.shares.size());
        for (size_t i = 0; i < shares.size(); ++i) EXPECT_NEAR(shares[i], c.shares[i], 1e-12) << i;
    }
    // Among many, an empty entry still gets a tenth of an even share, less
    // the little that the minimum itself takes from everyone.
    const size_t count = 100000;
    std::vector<uint64_t> sizes(count, 0);
    sizes[0] = kTebibyte;
    const std::vector<double> shares = SquarifiedLayout::shares(sizes);
    const double floorTotal = 1 + least * double(count - 1) / double(count);
    EXPECT_NEAR(shares[1], least / double(count) / floorTotal, 1e-9 * shares[1]);
    EXPECT_NEAR(shares[0], 1 / floorTotal, 1e-9);
}

TEST(SquarifiedLayoutTest, RowsKeepCellsNearSquare) {
    // Sixteen equal entries on a square floor make a 4 x 4 grid.
    for (const Cell& c : SquarifiedLayout::layout(std::vector<uint64_t>(16, 9), {0, 0, 1, 1}))
        EXPECT_NEAR(aspect(c), 1.0, 1e-9);
    // The textbook case: rows {6, 6}, {4, 3}, {2}, {2}, {1}; the last cell
    // is the worst at 25:9, where strips across the floor would reach 16:1.
    double worst = 0.0;
    for (const Cell& c : SquarifiedLayout::layout({6, 6, 4, 3, 2, 2, 1}, {0, 0, 6, 4}))
        worst = std::max(worst, aspect(c));
    EXPECT_NEAR(worst, 25.0 / 9.0, 1e-9);
    // Sizes over the whole range: nearly all cells stay within 3:1.
    const std::vector<Cell> cells = SquarifiedLayout::layout(spreadSizes(100000), {0, 0, 1, 1});
    const size_t elongated =
        size_t(std::count_if(cells.begin(), cells.end(), [](const Cell& c) { return aspect(c) > 3.0; }));
    EXPECT_LT(elongated, cells.size() / 100);
}

TEST(SquarifiedLayoutTest, EqualSizesKeepInputOrderAndNoEntriesGiveNoCells) {
    // Four equal entries on a 4 x 1 floor: one square each, in input order.
    const std::vector<Cell> cells = SquarifiedLayout::layout({5, 5, 5, 5}, {0, 0, 4, 1});
    ASSERT_EQ(cells.size(), 4u);
    for (size_t i = 0; i < cells.size(); ++i) {
        EXPECT_NEAR(cells[i].x, double(i), 1e-12);
        EXPECT_NEAR(cells[i].width, 1.0, 1e-12);
        EXPECT_NEAR(cells[i].height, 1.0, 1e-12);
    }
    EXPECT_TRUE(SquarifiedLayout::layout({}, {0, 0, 1, 1}).empty());
    const Cell whole = SquarifiedLayout::layout({0}, {2, 3, 4, 5})[0];
    EXPECT_EQ(whole.x, 2.0);
    EXPECT_EQ(whole.y, 3.0);
    EXPECT_EQ(whole.width, 4.0);
    EXPECT_EQ(whole.height, 5.0);
}

TEST(SquarifiedLayoutTest, FloorsWithoutAreaGiveAStripOfCells) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        Cell floor;
        Cell clean;  // the floor as the layout reads it
    } cases[] = {
        {"noWidth", {1, 2, 0, 4}, {1, 2, 0, 4}},         {"noHeight", {1, 2, 4, 0}, {1, 2, 4, 0}},
        {"negativeWidth", {1, 2, -3, 4}, {1, 2, 0, 4}},  {"nanHeight", {1, 2, 4, nan}, {1, 2, 4, 0}},
        {"infiniteWidth", {1, 2, inf, 4}, {1, 2, 0, 4}}, {"nanCorner", {nan, 2, 0, 4}, {0, 2, 0, 4}},
        {"point", {1, 2, 0, 0}, {1, 2, 0, 0}},
    };
    const std::vector<uint64_t> sizes = {1, 3, 0, 4};
    const std::vector<double> shares = SquarifiedLayout::shares(sizes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Cell> cells = SquarifiedLayout::layout(sizes, c.floor);
        ASSERT_EQ(cells.size(), sizes.size());
        const bool alongX = c.clean.width >= c.clean.height;
        const double length = std::max(c.clean.width, c.clean.height);
        for (size_t i = 0; i < cells.size(); ++i) {
            const Cell& cell = cells[i];
            EXPECT_EQ(cell.area(), 0.0) << i;
            EXPECT_EQ(alongX ? cell.y : cell.x, alongX ? c.clean.y : c.clean.x) << i;
            EXPECT_NEAR(alongX ? cell.width : cell.height, length * shares[i], 1e-12) << i;
            EXPECT_EQ(alongX ? cell.height : cell.width, 0.0) << i;
        }
        // Largest first from the corner: the 4-byte entry, then 3, 1, 0.
        EXPECT_EQ(cells[3].x, c.clean.x);
        EXPECT_EQ(cells[3].y, c.clean.y);
        const double end = alongX ? cells[2].x + cells[2].width : cells[2].y + cells[2].height;
        EXPECT_NEAR(end, (alongX ? c.clean.x : c.clean.y) + length, 1e-12);
    }
}

TEST(SquarifiedLayoutTest, InsetShrinksEvenlyByTheShorterSide) {
    const struct {
        double fraction;
        Cell inset;
    } cases[] = {
        {0.25, {0.5, 0.5, 3.0, 1.0}}, {0.0, {0.0, 0.0, 4.0, 2.0}},
        {-1.0, {0.0, 0.0, 4.0, 2.0}}, {std::numeric_limits<double>::quiet_NaN(), {0.0, 0.0, 4.0, 2.0}},
        {1.0, {0.9, 0.9, 2.2, 0.2}},  // held at kMaxInset
    };
    const Cell cell{0.0, 0.0, 4.0, 2.0};
    for (const auto& c : cases) {
        const Cell got = cell.inset(c.fraction);
        EXPECT_NEAR(got.x, c.inset.x, 1e-12) << c.fraction;
        EXPECT_NEAR(got.y, c.inset.y, 1e-12) << c.fraction;
        EXPECT_NEAR(got.width, c.inset.width, 1e-12) << c.fraction;
        EXPECT_NEAR(got.height, c.inset.height, 1e-12) << c.fraction;
    }
}

}  // namespace
