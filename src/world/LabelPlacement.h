// LabelPlacement: where a name goes on screen over an opening or a block,
// and whether it is big enough there to be read. Plain geometry over a
// ViewVolume: the GL side only prints the text where this says.
#pragma once

#include <vector>

#include "geometry/ScreenRect.h"
#include "geometry/Vector3.h"

class ViewVolume;

// The text's lower-left pixel and the window depth it is drawn at.
struct LabelSpot {
    float x = 0.0f;  // window pixels
    float y = 0.0f;
    double depth = 0.0;  // 0 near .. 1 far
};

// Text needs this many pixels more than its own size across the thing it
// names, so a name never fills an opening edge to edge.
constexpr float kLabelMargin = 4.0f;

// A name over a flat opening rectangle (nearCorner .. farCorner, one z),
// centred on the point `lift` world units above the rectangle's centre.
// False when the opening's screen bounds inside `clip` are narrower than
// the text plus kLabelMargin or lower than the text, or its centre is not
// in view: such a name is skipped.
bool placeOpeningLabel(const ViewVolume& view, const Vector3& nearCorner, const Vector3& farCorner, float lift,
                       float textWidth, float textHeight, const ScreenRect& clip, LabelSpot& spot);

// A name just above a block (the box lo .. hi, z up): centred over the top
// face's centre. False when the block's screen width is below the text's
// width, or the top's centre is out of view or outside `clip`.
bool placeBlockLabel(const ViewVolume& view, const Vector3& lo, const Vector3& hi, float textWidth, float textHeight,
                     const ScreenRect& clip, LabelSpot& spot);

// Whether a name at spot, textWidth x textHeight pixels on a backing
// `backing` pixels wider each side and below, stays off every rectangle of
// keepOut (window pixels: the overlay's own lines and legends). Touching
// edges do not overlap.
bool labelClearOf(const LabelSpot& spot, float textWidth, float textHeight, float backing,
                  const std::vector<ScreenRect>& keepOut);
