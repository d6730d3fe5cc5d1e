// BlockView: the search over places to look at a block from.
#include "world/BlockView.h"

#include <algorithm>
#include <cmath>

#include "world/Picking.h"
#include "world/Room.h"

namespace {

const double kPi = 3.14159265358979323846;
// Shares of the view's height tried after the preferred one, nearer first.
const float kShares[] = {BlockView::kPreferredShare, 0.45f, 0.2f, 0.65f, 0.12f};
// Angles of the view from straight down, degrees: slanted first.
const float kTilts[] = {45.0f, 60.0f, 30.0f, 75.0f, 88.0f, 15.0f, 0.0f};
// Headings tried, as steps of this many degrees either way from the one
// that puts the eye towards the room's middle.
const float kHeadingStep = 22.5f;
const int kHeadingSteps = 8;
// Heights on the block aimed at, as shares of its half height from its middle.
const float kAimHeights[] = {0.0f, 0.6f, -0.6f, 0.85f, -0.85f};
// The eye keeps this share of each extent from the room's walls, floor and top.
const float kWallMargin = 0.02f;
// The eye stays this many times the near distance from the block.
const float kNearMargin = 1.5f;
// Block tests a search may make in all, so that a room of many thousand
// files costs a moment, not seconds, before the best place is taken.
const double kMostBlockTests = 2.0e7;

bool insideWithMargin(const Room& room, const Vector3& p) {
    for (int a = 0; a < 3; ++a) {
        const float margin = kWallMargin * room.extent(a);
        if (!(p[a] >= room.minCorner()[a] + margin && p[a] <= room.maxCorner()[a] - margin)) return false;
    }
    return true;
}

}  // namespace

BlockView BlockView::of(const Room& room, size_t file, float nearest) {
    BlockView view;
    const Vector3& top = room.maxCorner();
    view.eye = Vector3(room.centre().x, room.centre().y, top.z - kWallMargin * room.extent(2));
    view.direction = Vector3(0.0f, 0.0f, -1.0f);
    if (file >= room.files().size()) return view;

    Vector3 lo, hi;
    room.blockBounds(file, false, lo, hi);
    const Vector3 centre(0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y), 0.5f * (lo.z + hi.z));
    const Vector3 half(0.5f * (hi.x - lo.x), 0.5f * (hi.y - lo.y), 0.5f * (hi.z - lo.z));
    // Straight down onto the block when nothing better is found.
    view.eye = Vector3(centre.x, centre.y, view.eye.z);
    const double toMiddleX = double(room.centre().x) - double(centre.x);
    const double toMiddleY = double(room.centre().y) - double(centre.y);
    const double baseHeading = (toMiddleX == 0.0 && toMiddleY == 0.0) ? -0.5 * kPi : std::atan2(toMiddleY, toMiddleX);

    const double testsPerPick = double(room.files().size()) + 1.0;
    double tests = 0.0;
    bool fallbackFound = false;
    for (const float share : kShares) {
        for (const float tilt : kTilts) {
            const double t = double(tilt) * kPi / 180.0;
            for (int step = 0; step <= 2 * kHeadingSteps; ++step) {
                // 0, +1, -1, +2, -2, ... steps; the opposite heading once.
                const int k = (step + 1) / 2 * (step % 2 ? 1 : -1);
                if (step == 2 * kHeadingSteps) continue;
                const double heading = baseHeading + double(k) * double(kHeadingStep) * kPi / 180.0;
                // From the eye to the block: towards it across, down by the tilt.
                const Vector3 dir(float(-std::cos(heading) * std::sin(t)), float(-std::sin(heading) * std::sin(t)),
                                  float(-std::cos(t)));
                // The block's apparent half size across the view.
                float apparent = 0.0f;
                float depth = 0.0f;
                for (int a = 0; a < 3; ++a) {
                    apparent = std::max(apparent, half[a] * std::sqrt(std::max(0.0f, 1.0f - dir[a] * dir[a])));
                    depth += half[a] * std::fabs(dir[a]);
                }
                const float distance = std::max(apparent / share, depth + kNearMargin * nearest);
                for (const float aimHeight : kAimHeights) {
                    if (aimHeight != 0.0f && tilt < 60.0f) continue;  // from above the middle shows
                    const Vector3 aim(centre.x, centre.y, centre.z + aimHeight * half.z);
                    const Vector3 eye(aim.x - dir.x * distance, aim.y - dir.y * distance, aim.z - dir.z * distance);
                    if (!insideWithMargin(room, eye)) continue;
                    if (!fallbackFound) {
                        view.eye = eye;
                        view.direction = dir;
                        fallbackFound = true;
                    }
                    if (tests > kMostBlockTests) return view;
                    tests += testsPerPick;
                    const PickResult hit = pickRay(room, eye, dir);
                    if (hit.kind == PickKind::Block && hit.room == &room && hit.index == int(file)) {
                        view.eye = eye;
                        view.direction = dir;
                        view.clear = true;
                        return view;
                    }
                }
            }
        }
    }
    return view;
}
