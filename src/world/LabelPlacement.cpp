// LabelPlacement: readable-size tests and text positions for names.
#include "world/LabelPlacement.h"

#include "geometry/ViewVolume.h"

namespace {

// Centres the text on the anchor's projection; false when the anchor is
// out of the view volume or its pixel is outside clip.
bool centreOn(const ViewVolume& view, const Vector3& anchor, float textWidth, float textHeight, float raise,
              const ScreenRect& clip, LabelSpot& spot) {
    double x = 0.0, y = 0.0, depth = 0.0;
    if (!view.projectPoint(anchor, x, y, depth)) return false;
    if (!(clip.x0 <= x && x <= clip.x1 && clip.y0 <= y && y <= clip.y1)) return false;
    spot.x = float(x) - textWidth * 0.5f;
    spot.y = float(y) - textHeight * 0.5f + raise;
    spot.depth = depth;
    return true;
}

}  // namespace

bool placeOpeningLabel(const ViewVolume& view, const Vector3& nearCorner, const Vector3& farCorner, float lift,
                       float textWidth, float textHeight, const ScreenRect& clip, LabelSpot& spot) {
    const Vector3 quad[4] = {
        Vector3(nearCorner.x, nearCorner.y, nearCorner.z), Vector3(farCorner.x, nearCorner.y, nearCorner.z),
        Vector3(farCorner.x, farCorner.y, nearCorner.z), Vector3(nearCorner.x, farCorner.y, nearCorner.z)};
    const ScreenRect seen = view.projectPolygon(quad, 4).intersected(clip);
    if (seen.empty() || seen.x1 - seen.x0 < textWidth + kLabelMargin || seen.y1 - seen.y0 < textHeight) return false;
    const Vector3 centre((nearCorner.x + farCorner.x) * 0.5f, (nearCorner.y + farCorner.y) * 0.5f, nearCorner.z + lift);
    return centreOn(view, centre, textWidth, textHeight, 0.0f, clip, spot);
}

bool placeBlockLabel(const ViewVolume& view, const Vector3& lo, const Vector3& hi, float textWidth, float textHeight,
                     const ScreenRect& clip, LabelSpot& spot) {
    const ScreenRect seen = view.projectBox(lo, hi);
    // A box crossing the near plane projects to the whole view: too close
    // to tell its size, and its name would stand in the way.
    if (seen.empty() || seen.x1 - seen.x0 < textWidth || seen.x1 - seen.x0 >= view.viewportRect().x1) return false;
    const Vector3 top((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, hi.z);
    // Half a line over the top's centre: the name stands on the block.
    return centreOn(view, top, textWidth, textHeight, textHeight, clip, spot);
}

bool labelClearOf(const LabelSpot& spot, float textWidth, float textHeight, float backing,
                  const std::vector<ScreenRect>& keepOut) {
    const float x0 = spot.x - backing, y0 = spot.y - backing;
    const float x1 = spot.x + textWidth + backing, y1 = spot.y + textHeight;
    for (const ScreenRect& area : keepOut) {
        if (area.empty()) continue;
        if (x0 < area.x1 && area.x0 < x1 && y0 < area.y1 && area.y0 < y1) return false;
    }
    return true;
}
