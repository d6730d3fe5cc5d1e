// SquarifiedLayout: shares of the floor from bytes, and the rows that cut
// the floor into cells of those shares.
#include "world/SquarifiedLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// A finite, non-negative extent; anything else counts as none.
double cleanExtent(double extent) { return std::isfinite(extent) && extent > 0.0 ? extent : 0.0; }
double cleanCoordinate(double value) { return std::isfinite(value) ? value : 0.0; }

// The worst aspect ratio (>= 1) of a row of cells laid along a side of
// length `side`, from the row's largest and smallest cell areas and their
// sum: the row's thickness is sum / side, so a cell of area a is
// a / (sum / side) long and the ratio follows from that.
double worstRatio(double largest, double smallest, double sum, double side) {
    const double sideSquared = side * side;
    const double sumSquared = sum * sum;
    if (!(sumSquared > 0.0) || !(sideSquared * smallest > 0.0)) return std::numeric_limits<double>::infinity();
    return std::max(sideSquared * largest / sumSquared, sumSquared / (sideSquared * smallest));
}

}  // namespace

SquarifiedLayout::Cell SquarifiedLayout::Cell::inset(double fraction) const {
    const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, kMaxInset) : 0.0;
    const double margin = clamped * std::min(width, height);
    return Cell{x + margin, y + margin, width - 2.0 * margin, height - 2.0 * margin};
}

std::vector<double> SquarifiedLayout::shares(const std::vector<uint64_t>& sizes) {
    const size_t count = sizes.size();
    std::vector<double> result(count);
    if (count == 0) return result;
    // Doubles cannot overflow here, whatever the sizes add up to.
    double totalBytes = 0.0;
    for (uint64_t bytes : sizes) totalBytes += double(bytes);
    const double least = kLeastShareOfEven / double(count);
    double total = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double byBytes = totalBytes > 0.0 ? double(sizes[i]) / totalBytes : 1.0 / double(count);
        result[i] = std::max(byBytes, least);
        total += result[i];
    }
    for (double& share : result) share /= total;
    return result;
}

std::vector<SquarifiedLayout::Cell> SquarifiedLayout::layout(const std::vector<uint64_t>& sizes, const Cell& floor) {
    const size_t count = sizes.size();
    std::vector<Cell> cells(count);
    if (count == 0) return cells;

    // Largest first; equal sizes in input order, so the order is total. The
    // sizes go along with the indices so that sorting reads no other array.
    std::vector<std::pair<uint64_t, size_t>> bySize(count);
    for (size_t i = 0; i < count; ++i) bySize[i] = {sizes[i], i};
    std::sort(bySize.begin(), bySize.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    // order[k]: the input index of the k-th largest; share[k]: its share.
    std::vector<size_t> order(count);
    std::vector<double> share(count);
    {
        const std::vector<double> byIndex = shares(sizes);
        for (size_t k = 0; k < count; ++k) {
            order[k] = bySize[k].second;
            share[k] = byIndex[order[k]];
        }
    }

    // The free part of the floor by its edges: rows move the low edges, and
    // the high edges stay the floor's own, so the last row ends exactly there.
    double x0 = cleanCoordinate(floor.x);
    double y0 = cleanCoordinate(floor.y);
    const double x1 = x0 + cleanExtent(floor.width);
    const double y1 = y0 + cleanExtent(floor.height);

    if (!(x1 > x0) || !(y1 > y0)) {
        // No area: a strip of cells along the longer side, lengths by share.
        const bool alongX = x1 - x0 >= y1 - y0;
        const double length = alongX ? x1 - x0 : y1 - y0;
        double at = 0.0;
        for (size_t k = 0; k < count; ++k) {
            const double next = k + 1 == count ? length : std::min(at + length * share[k], length);
            cells[order[k]] = alongX ? Cell{x0 + at, y0, next - at, 0.0} : Cell{x0, y0 + at, 0.0, next - at};
            at = next;
        }
        return cells;
    }

    // rest[k]: the share of the k-th largest entry and all smaller ones,
    // what is left to place when a row starts there (summed from the small
    // end, where the precision is).
    std::vector<double> rest(count + 1, 0.0);
    for (size_t k = count; k-- > 0;) rest[k] = rest[k + 1] + share[k];

    size_t start = 0;
    while (start < count) {
        const double width = x1 - x0;
        const double height = y1 - y0;
        // A row stands along the shorter side, so a wide free part gets a
        // column at its low x and a tall one a band at its low y.
        const bool column = width >= height;
        const double side = column ? height : width;
        const double depth = column ? width : height;
        const double areaPerShare = width * height / rest[start];

        const double largest = share[start] * areaPerShare;
        double rowArea = largest;
        double rowShare = share[start];
        double worst = worstRatio(largest, largest, rowArea, side);
        size_t end = start + 1;
        for (; end < count; ++end) {
            const double area = share[end] * areaPerShare;
            const double widened = worstRatio(largest, area, rowArea + area, side);
            if (!(widened <= worst)) break;
            worst = widened;
            rowArea += area;
            rowShare += share[end];
        }

        const double low = column ? x0 : y0;
        const double high = column ? x1 : y1;
        const double boundary = end == count ? high : std::min(low + depth * (rowShare / rest[start]), high);
        const double sideLow = column ? y0 : x0;
        const double sideHigh = column ? y1 : x1;
        double along = sideLow;
        double placed = 0.0;
        for (size_t k = start; k < end; ++k) {
            placed += share[k];
            const double next = k + 1 == end ? sideHigh : std::min(sideLow + side * (placed / rowShare), sideHigh);
            cells[order[k]] = column ? Cell{low, along, boundary - low, next - along}
                                     : Cell{along, low, next - along, boundary - low};
            along = next;
        }
        if (column)
            x0 = boundary;
        else
            y0 = boundary;
        start = end;
    }
    return cells;
}
