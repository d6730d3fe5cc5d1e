// VisibleRegion: where on the screen a room and everything below it can
// show, handed down the room recursion (the portal method). Two parts:
// - throughOpenings: seen from above through the chain of floor openings
//   that lead to the room. Exact while the eye stands above the drawn
//   room's floor inside its column and floors are on: every line of sight
//   into a room then enters through its opening, since the boxes around it
//   are closed by walls and floors.
// - anyWay: where the subtree may show by any path (the eye beside or below
//   the rooms, floors off, or the near plane cutting a floor away under the
//   eye between the openings); there a subtree is kept when its column, the
//   opening's rectangle down to infinity, meets the view volume behind that
//   part of the screen.
// Where the near plane cuts a floor away, the view starts below it: the
// part of the near rectangle inside an opening's column sees into that
// room only, as through its opening, so it is carried down as nearPiece.
#pragma once

#include "geometry/ConvexPolygon.h"
#include "geometry/ScreenRect.h"
#include "geometry/Vector3.h"
#include "geometry/ViewVolume.h"

struct VisibleRegion {
    ScreenRect throughOpenings;
    ScreenRect anyWay;
    ConvexPolygon nearPiece;  // the near rectangle inside this room's column
    // anyWay is there only because the near plane cuts a floor away (the
    // eye within a twentieth of a room's width above it): the room is then
    // seen only between the openings of that floor.
    bool anyWayBelowCut = false;
    bool onlyBelowCut() const { return throughOpenings.empty() && anyWayBelowCut; }

    ScreenRect bounds() const { return throughOpenings.united(anyWay); }
    // Nothing drawn under a region that holds no pixel centre can show.
    bool showsAnything() const { return bounds().coversPixelCentre(); }

    // The region of the room behind the opening with corners `nearCorner`
    // (smaller x and y) and `farCorner` in this room's floor, at height z.
    // cutAway: the part of the near rectangle below this room's floor;
    // cutAwayAnyWay: the screen bounds of its part outside the openings.
    VisibleRegion behindOpening(const ViewVolume& view, const Vector3& nearCorner, const Vector3& farCorner,
                                bool floorOn, const ConvexPolygon& cutAway, const ScreenRect& cutAwayAnyWay) const {
        VisibleRegion behind;
        const float z = nearCorner.z;
        if (floorOn && !throughOpenings.empty()) {
            const Vector3 quad[4] = {Vector3(nearCorner.x, nearCorner.y, z), Vector3(farCorner.x, nearCorner.y, z),
                                     Vector3(farCorner.x, farCorner.y, z), Vector3(nearCorner.x, farCorner.y, z)};
            behind.throughOpenings = view.projectPolygon(quad, 4).intersected(throughOpenings);
            if (!behind.throughOpenings.coversPixelCentre()) behind.throughOpenings = ScreenRect();
        }
        if (floorOn && !cutAway.empty()) {
            behind.nearPiece = cutAway.keptInColumn(nearCorner.x, nearCorner.y, farCorner.x, farCorner.y);
            const ScreenRect piece = view.projectNearPiece(behind.nearPiece);
            if (piece.coversPixelCentre())
                behind.throughOpenings = behind.throughOpenings.united(piece);
            else
                behind.nearPiece = ConvexPolygon();
        }
        // With the floor off, whatever is seen through this room's own
        // opening goes on below it freely, so it counts as any way too.
        const ScreenRect sources = floorOn ? anyWay : anyWay.united(throughOpenings);
        const Vector3 lo(nearCorner.x, nearCorner.y, -kBottomless);
        const Vector3 hi(farCorner.x, farCorner.y, z);
        const bool bySources = sources.coversPixelCentre() && view.boxMayShow(lo, hi, sources);
        const bool byCut = floorOn && cutAwayAnyWay.coversPixelCentre() && view.boxMayShow(lo, hi, cutAwayAnyWay);
        if (bySources) behind.anyWay = sources;
        if (byCut) behind.anyWay = behind.anyWay.united(cutAwayAnyWay);
        behind.anyWayBelowCut = bySources ? floorOn && anyWayBelowCut : byCut;
        return behind;
    }

    // A column's floor: the subtree below an opening has no lower bound.
    static constexpr float kBottomless = __builtin_huge_valf();
};
