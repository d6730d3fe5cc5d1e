// The CPU side of the GL transform: projection of openings and blocks to
// screen rectangles, and tests of boxes against the part of the view volume
// behind a screen rectangle.
#include "geometry/ViewVolume.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Up to 4 + 1 vertices after clipping a quad by one plane; 8 is plenty.
const int kMaxClipped = 8;

// General 4 x 4 inverse (row-major), by Gauss-Jordan with partial pivoting;
// false for a singular matrix.
bool invert(const double in[4][4], double out[4][4]) {
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c) a[r][c] = c < 4 ? in[r][c] : (c - 4 == r ? 1.0 : 0.0);
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        if (a[pivot][c] == 0.0) return false;
        if (pivot != c)
            for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
        const double inv = 1.0 / a[c][c];
        for (int k = 0; k < 8; ++k) a[c][k] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == c || a[r][c] == 0.0) continue;
            const double f = a[r][c];
            for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r][c] = a[r][c + 4];
    return true;
}

// Widens a rectangle's bounds by the pixel-centre margin, so that a plane
// through its edge keeps every centre the rectangle counts.
ScreenRect widened(const ScreenRect& r) {
    const float m = ScreenRect::kCentreMargin;
    return ScreenRect(r.x0 - m, r.y0 - m, r.x1 + m, r.y1 + m);
}

// The bounds of points added one by one, in window pixels.
struct WindowBounds {
    double x0 = std::numeric_limits<double>::infinity();
    double y0 = std::numeric_limits<double>::infinity();
    double x1 = -std::numeric_limits<double>::infinity();
    double y1 = -std::numeric_limits<double>::infinity();

    void add(double x, double y) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    ScreenRect rect() const { return ScreenRect(float(x0), float(y0), float(x1), float(y1)); }
};

}  // namespace

ViewVolume::ViewVolume(const float* modelview, const float* projection, const int* viewport) {
    // GL matrices are column-major: element (row r, column c) is m[c * 4 + r].
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += double(projection[k * 4 + r]) * double(modelview[c * 4 + k]);
            clip_[r][c] = sum;
        }
    }
    for (int i = 0; i < 4; ++i) viewport_[i] = double(viewport[i]);

    // The near rectangle is clip space's z = -w face; its corners in world
    // units come from the inverse transform.
    double inverse[4][4];
    const bool ok = invert(clip_, inverse);
    const double ndc[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
        const double in[4] = {ndc[i][0], ndc[i][1], -1.0, 1.0};
        double h[4] = {0, 0, 0, 0};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) h[r] += inverse[r][c] * in[c];
        if (!ok || h[3] == 0.0) {
            near_.count = 0;
            return;
        }
        near_.corners[i] = Vector3(float(h[0] / h[3]), float(h[1] / h[3]), float(h[2] / h[3]));
    }
    near_.count = 4;
}

ScreenRect ViewVolume::viewportRect() const {
    return ScreenRect(float(viewport_[0]), float(viewport_[1]), float(viewport_[0] + viewport_[2]),
                      float(viewport_[1] + viewport_[3]));
}

bool ViewVolume::projectPoint(const Vector3& p, double& x, double& y, double& depth) const {
    double clip[4];
    toClip(p, clip);
    // In front of the near plane and before the far one: -w <= z <= w, w > 0.
    if (!(clip[3] > 0.0) || clip[2] < -clip[3] || clip[2] > clip[3]) return false;
    toWindow(clip, x, y);
    depth = (clip[2] / clip[3] + 1.0) * 0.5;
    return true;
}

void ViewVolume::toClip(const Vector3& p, double out[4]) const {
    for (int r = 0; r < 4; ++r) out[r] = clip_[r][0] * p.x + clip_[r][1] * p.y + clip_[r][2] * p.z + clip_[r][3];
}

void ViewVolume::toWindow(const double clip[4], double& x, double& y) const {
    x = viewport_[0] + (clip[0] / clip[3] + 1.0) * 0.5 * viewport_[2];
    y = viewport_[1] + (clip[1] / clip[3] + 1.0) * 0.5 * viewport_[3];
}

ScreenRect ViewVolume::projectPolygon(const Vector3* corners, int count) const {
    if (count < 1 || count > kMaxClipped / 2) return ScreenRect();
    double in[kMaxClipped][4];
    bool anyBeforeFar = false;
    for (int i = 0; i < count; ++i) {
        toClip(corners[i], in[i]);
        if (in[i][2] <= in[i][3]) anyBeforeFar = true;
    }
    if (!anyBeforeFar) return ScreenRect();

    // Keep the part with z >= -w (in front of the near plane), where w > 0.
    double out[kMaxClipped][4];
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const double* a = in[i];
        const double* b = in[(i + 1) % count];
        const double da = a[2] + a[3];
        const double db = b[2] + b[3];
        if (da >= 0.0) {
            for (int k = 0; k < 4; ++k) out[kept][k] = a[k];
            ++kept;
        }
        if ((da >= 0.0) != (db >= 0.0)) {
            const double t = da / (da - db);
            for (int k = 0; k < 4; ++k) out[kept][k] = a[k] + t * (b[k] - a[k]);
            ++kept;
        }
    }
    if (kept == 0) return ScreenRect();

    WindowBounds bounds;
    for (int i = 0; i < kept; ++i) {
        if (!(out[i][3] > 0.0)) return viewportRect();  // degenerate: keep it
        double x, y;
        toWindow(out[i], x, y);
        bounds.add(x, y);
    }
    return bounds.rect();
}

void ViewVolume::clipOf(double x, double y, double z, double out[4]) const {
    for (int r = 0; r < 4; ++r) out[r] = clip_[r][0] * x + clip_[r][1] * y + clip_[r][2] * z + clip_[r][3];
}

bool ViewVolume::clipToWindow(const double clip[4], double& windowX, double& windowY) const {
    if (!(clip[2] + clip[3] >= 0.0) || !(clip[3] > 0.0)) return false;
    toWindow(clip, windowX, windowY);
    return true;
}

int ViewVolume::windowPolygon(const double (*clip)[4], int count, WindowPoint* out) const {
    int n = 0;
    auto put = [&](const double c[4]) {
        if (!(c[3] > 0.0)) return false;
        toWindow(c, out[n].x, out[n].y);
        out[n].depth = (c[2] / c[3] + 1.0) * 0.5;
        ++n;
        return true;
    };
    for (int i = 0; i < count; ++i) {
        const double* p = clip[i];
        const double* q = clip[(i + 1) % count];
        const double dp = p[2] + p[3];  // >= 0: in front of the near plane
        const double dq = q[2] + q[3];
        if (dp >= 0.0 && !put(p)) return 0;
        if ((dp >= 0.0) != (dq >= 0.0)) {
            const double t = dp / (dp - dq);
            double cut[4];
            for (int r = 0; r < 4; ++r) cut[r] = p[r] + t * (q[r] - p[r]);
            cut[2] = -cut[3];  // on the plane, whatever the rounding
            if (!put(cut)) return 0;
        }
    }
    return n;
}

ScreenRect ViewVolume::projectBox(const Vector3& lo, const Vector3& hi) const {
    WindowBounds bounds;
    bool anyBeforeFar = false;
    int behindNear = 0;
    for (int i = 0; i < 8; ++i) {
        const Vector3 p((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        double c[4];
        toClip(p, c);
        if (c[2] <= c[3]) anyBeforeFar = true;
        if (!(c[2] + c[3] >= 0.0) || !(c[3] > 0.0)) {
            ++behindNear;
            continue;
        }
        double x, y;
        toWindow(c, x, y);
        bounds.add(x, y);
    }
    if (!anyBeforeFar || behindNear == 8) return ScreenRect();
    if (behindNear > 0) return viewportRect();
    return bounds.rect();
}

bool ViewVolume::boxMayShow(const Vector3& lo, const Vector3& hi, const ScreenRect& rect) const {
    if (rect.empty()) return false;
    const ScreenRect r = widened(rect);
    // The rectangle's edges in normalized device coordinates.
    const double ax = 2.0 * (double(r.x0) - viewport_[0]) / viewport_[2] - 1.0;
    const double bx = 2.0 * (double(r.x1) - viewport_[0]) / viewport_[2] - 1.0;
    const double ay = 2.0 * (double(r.y0) - viewport_[1]) / viewport_[3] - 1.0;
    const double by = 2.0 * (double(r.y1) - viewport_[1]) / viewport_[3] - 1.0;
    // Each plane as (row combination) . (x, y, z, 1) >= 0 inside:
    // x >= ax w, x <= bx w, y >= ay w, y <= by w, z >= -w, z <= w.
    const double weights[6][2] = {{1, -ax}, {-1, bx}, {1, -ay}, {-1, by}, {1, 1}, {-1, 1}};
    const int rows[6] = {0, 0, 1, 1, 2, 2};
    for (int p = 0; p < 6; ++p) {
        double plane[4];
        for (int c = 0; c < 4; ++c) plane[c] = weights[p][0] * clip_[rows[p]][c] + weights[p][1] * clip_[3][c];
        // The box corner furthest along the plane's normal.
        double best = plane[3];
        const float los[3] = {lo.x, lo.y, lo.z};
        const float his[3] = {hi.x, hi.y, hi.z};
        for (int a = 0; a < 3; ++a) {
            const double v = plane[a] >= 0.0 ? double(his[a]) : double(los[a]);
            if (plane[a] != 0.0) best += plane[a] * v;
        }
        if (best < 0.0) return false;  // NaN keeps the box
    }
    return true;
}

ScreenRect ViewVolume::projectNearPiece(const ConvexPolygon& piece) const {
    if (piece.empty()) return ScreenRect();
    // Points on the near plane project without trouble (w is the near
    // distance), so no clipping is needed here.
    WindowBounds bounds;
    for (int i = 0; i < piece.count; ++i) {
        double c[4];
        toClip(piece.corners[i], c);
        if (!(c[3] > 0.0)) return viewportRect();
        double x, y;
        toWindow(c, x, y);
        bounds.add(x, y);
    }
    // Points on the rectangle's edges may land a hair outside the viewport.
    return bounds.rect().intersected(viewportRect());
}

namespace {

// Adds pixel (i, j) to out, growing the last rectangle when the pixel
// continues its row or column.
void addPixel(int i, int j, std::vector<ScreenRect>& out) {
    const float cx = float(i) + 0.5f;
    const float cy = float(j) + 0.5f;
    if (!out.empty()) {
        ScreenRect& last = out.back();
        const bool column = last.x0 == cx && last.x1 == cx && (last.y1 + 1.0f == cy || last.y0 - 1.0f == cy);
        const bool row = last.y0 == cy && last.y1 == cy && (last.x1 + 1.0f == cx || last.x0 - 1.0f == cx);
        if (column || row) {
            last = last.united(ScreenRect(cx, cy, cx, cy));
            return;
        }
    }
    out.push_back(ScreenRect(cx, cy, cx, cy));
}

// A slit may open so many pixels only when it runs right along a pixel row
// or column for a long way; past this many rectangles one bounding box
// stands for the rest, which only costs drawing time.
const size_t kMaxSlitRects = 4096;
// Slack on the slope test of a slit that cannot line up (slitPixels), far
// above the float error of window coordinates.
const double kRunSlopeMargin = 1e-3;

}  // namespace

void ViewVolume::slitPixels(const Vector3& a, const Vector3& b, float width, const ScreenRect& clip,
                            std::vector<ScreenRect>& out, bool runsOnly) const {
    if (clip.empty()) return;
    double ca[4], cb[4];
    toClip(a, ca);
    toClip(b, cb);
    // Clip to the near plane; what lies behind it is never drawn.
    const double da = ca[2] + ca[3];
    const double db = cb[2] + cb[3];
    if (da < 0.0 && db < 0.0) return;
    if ((da >= 0.0) != (db >= 0.0)) {
        const double t = da / (da - db);
        double* behind = da < 0.0 ? ca : cb;
        const double* from = ca;
        const double* to = cb;
        double cut[4];
        for (int k = 0; k < 4; ++k) cut[k] = from[k] + t * (to[k] - from[k]);
        for (int k = 0; k < 4; ++k) behind[k] = cut[k];
    }
    if (!(ca[3] > 0.0) || !(cb[3] > 0.0)) return;
    double x0, y0, x1, y1;
    toWindow(ca, x0, y0);
    toWindow(cb, x1, y1);

    // The slit's half width in pixels, from how far `width` moves the
    // segment's middle across x and y on screen; plus what vertex snapping
    // may add.
    const Vector3 mid((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
    double cm[4];
    toClip(mid, cm);
    if (!(cm[2] + cm[3] >= 0.0) || !(cm[3] > 0.0)) {
        // The middle is behind the near plane: use the nearer end's depth.
        for (int k = 0; k < 4; ++k) cm[k] = ca[3] < cb[3] ? ca[k] : cb[k];
    }
    double mx, my;
    toWindow(cm, mx, my);
    double half = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        double moved[4];
        for (int r = 0; r < 4; ++r) moved[r] = cm[r] + clip_[r][axis] * double(width);
        if (!(moved[3] > 0.0)) return;
        double wx, wy;
        toWindow(moved, wx, wy);
        half = std::max(half, std::max(std::fabs(wx - mx), std::fabs(wy - my)));
    }
    half += 1.0 / 128.0;

    const size_t before = out.size();
    const double dx = x1 - x0, dy = y1 - y0;
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    // Walk the pixel centres along the major axis; across it, the centres
    // within `half` (stretched by the slope) of the line.
    const double u0 = xMajor ? x0 : y0, u1 = xMajor ? x1 : y1;
    const double v0 = xMajor ? y0 : x0, dv = xMajor ? dy : dx, du = xMajor ? dx : dy;
    const double slope = du != 0.0 ? dv / du : 0.0;
    const double across = half * std::sqrt(1.0 + slope * slope);
    // Two pixels of the walk share a row (column) only when the line moves
    // by at most 2 x across between their centres, one step apart; past the
    // segment's ends, where it stops moving, the step within it is at least
    // half a pixel (the ends reach only `half` < 0.5 further), so 4 x across
    // bounds both. Stacked across the line they need across >= 0.5.
    if (runsOnly && across < 0.5 && std::fabs(slope) > 4.0 * across + kRunSlopeMargin) return;
    const double uLo = std::max(std::min(u0, u1) - half, double(xMajor ? clip.x0 : clip.y0) - 1.0);
    const double uHi = std::min(std::max(u0, u1) + half, double(xMajor ? clip.x1 : clip.y1) + 1.0);
    if (!(uLo <= uHi) || uHi - uLo > 1.0e5) return;
    for (int i = int(std::ceil(uLo - 0.5)); double(i) + 0.5 <= uHi; ++i) {
        const double u = double(i) + 0.5;
        const double t = du != 0.0 ? std::clamp((u - u0) / du, 0.0, 1.0) : 0.0;
        const double v = v0 + t * dv;
        for (int j = int(std::ceil(v - across - 0.5)); double(j) + 0.5 <= v + across; ++j) {
            const int px = xMajor ? i : j;
            const int py = xMajor ? j : i;
            const float cx = float(px) + 0.5f, cy = float(py) + 0.5f;
            if (cx < clip.x0 - ScreenRect::kCentreMargin || cx > clip.x1 + ScreenRect::kCentreMargin ||
                cy < clip.y0 - ScreenRect::kCentreMargin || cy > clip.y1 + ScreenRect::kCentreMargin)
                continue;
            addPixel(px, py, out);
        }
        if (out.size() - before > kMaxSlitRects) {
            ScreenRect all;
            for (size_t k = before; k < out.size(); ++k) all = all.united(out[k]);
            out.resize(before);
            out.push_back(all.united(ScreenRect(float(std::min(x0, x1)), float(std::min(y0, y1)),
                                                float(std::max(x0, x1)), float(std::max(y0, y1))))
                              .intersected(clip));
            return;
        }
    }
}

double ViewVolume::nearestDepth(const Vector3& lo, const Vector3& hi) const {
    double nearest = 1.0;
    for (int i = 0; i < 8; ++i) {
        const Vector3 p((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        double c[4];
        toClip(p, c);
        if (!(c[3] > 0.0) || !(c[2] + c[3] >= 0.0)) return 0.0;
        nearest = std::min(nearest, (c[2] / c[3] + 1.0) * 0.5);
    }
    return nearest;
}
