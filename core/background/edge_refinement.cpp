/*
 * Takes a person's mask from a first rough alpha to finished pixels, and then measures how well
 * that went. GuideMask fits the mask's edge to the photo, EstimateBackground spreads the wall's
 * colour in behind the person, Decontaminate uses both to take that colour out of half-covered
 * pixels, and CompositeOnColour lays the result over a plain colour. WallLeftAtEdge compares a
 * finished foreground with the photo's wall. Nearly all of it rests on BoxMean: a colour is
 * averaged over chosen pixels by dividing the mean of weight times colour by the mean of the
 * weight. Photo, mask, foreground and background must share one size.
 */
#include "core/background/edge_refinement.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvantis {
namespace {

using TPlane = std::vector<float>;

// Mean over the (2 r + 1)² window clipped to the picture, per pixel: two passes of running sums.
TPlane BoxMean(const TPlane& in, int w, int h, int r) {
    TPlane tmp(in.size()), out(in.size());
    for (int y = 0; y < h; ++y) {
        const float* row = in.data() + std::size_t(y) * std::size_t(w);
        float* t = tmp.data() + std::size_t(y) * std::size_t(w);
        double sum = 0;
        for (int x = 0; x <= std::min(r, w - 1); ++x) sum += row[x];
        for (int x = 0; x < w; ++x) {
            const int lo = std::max(0, x - r), hi = std::min(w - 1, x + r);
            t[x] = static_cast<float>(sum / (hi - lo + 1));
            // The window slides after its mean is written: the column entering on the right is
            // added and the one leaving on the left is taken off, so the cost does not grow with
            // r. Near the sides nothing enters or leaves, and the divisor counts just the columns
            // inside.
            if (x + r + 1 < w) sum += row[x + r + 1];
            if (x - r >= 0) sum -= row[x - r];
        }
    }
    // The same sliding down the rows, with one sum per column. Within a column each row mean was
    // divided by the same count, so the mean of these means is the mean of the whole clipped
    // window.
    std::vector<double> sum(std::size_t(w), 0.0);
    for (int y = 0; y <= std::min(r, h - 1); ++y)
        for (int x = 0; x < w; ++x) sum[std::size_t(x)] += tmp[std::size_t(y) * std::size_t(w) + std::size_t(x)];
    for (int y = 0; y < h; ++y) {
        const int lo = std::max(0, y - r), hi = std::min(h - 1, y + r);
        for (int x = 0; x < w; ++x)
            out[std::size_t(y) * std::size_t(w) + std::size_t(x)] = static_cast<float>(sum[std::size_t(x)] / (hi - lo + 1));
        for (int x = 0; x < w; ++x) {
            if (y + r + 1 < h) sum[std::size_t(x)] += tmp[std::size_t(y + r + 1) * std::size_t(w) + std::size_t(x)];
            if (y - r >= 0) sum[std::size_t(x)] -= tmp[std::size_t(y - r) * std::size_t(w) + std::size_t(x)];
        }
    }
    return out;
}

// Luma scaled to 0..1, the same range as the mask in GuideMask, so eps there is measured against a
// variance on that scale.
TPlane Grey(const TRgbRaster& p) {
    TPlane g(std::size_t(p.Width()) * std::size_t(p.Height()));
    for (int y = 0; y < p.Height(); ++y) {
        const std::uint8_t* row = p.Row(y);
        for (int x = 0; x < p.Width(); ++x)
            g[std::size_t(y) * std::size_t(p.Width()) + std::size_t(x)] =
                (0.299f * row[3 * x] + 0.587f * row[3 * x + 1] + 0.114f * row[3 * x + 2]) / 255.0f;
    }
    return g;
}

}  // namespace

// A guided filter: in each window the mask is fitted as a * grey + b, so its edge moves to where
// the photo's brightness changes. A mask that is empty, of another size than the guide, or given a
// radius below 1 comes back unchanged.
TMask GuideMask(const TRgbRaster& guide, const TMask& mask, int r, double eps) {
    const int w = mask.width, h = mask.height;
    if (mask.Empty() || guide.Width() != w || guide.Height() != h || r < 1) return mask;
    const std::size_t n = std::size_t(w) * std::size_t(h);
    const TPlane I = Grey(guide);
    TPlane p(n), Ip(n), II(n);
    for (std::size_t i = 0; i < n; ++i) {
        p[i] = mask.alpha[i] / 255.0f;
        Ip[i] = I[i] * p[i];
        II[i] = I[i] * I[i];
    }
    const TPlane mI = BoxMean(I, w, h, r), mp = BoxMean(p, w, h, r), mIp = BoxMean(Ip, w, h, r),
                 mII = BoxMean(II, w, h, r);
    TPlane a(n), b(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float var = mII[i] - mI[i] * mI[i];
        // Covariance over variance. With half the window at grey 0.2 and mask 0, half at 0.8 and
        // mask 1, the covariance is 0.15 and the variance 0.09: a is about 1.67 and b about -0.33
        // for a tiny eps, which gives 0 and 1 back. On a flat guide a falls to 0 and b to the
        // mask's mean, a plain blur; eps must be positive to keep that division defined.
        a[i] = (mIp[i] - mI[i] * mp[i]) / (var + static_cast<float>(eps));
        b[i] = mp[i] - a[i] * mI[i];
    }
    // Each pixel lies in many windows, each with its own fit, so the fits are averaged. A result
    // thus depends on pixels up to 2 r away, which is why the check for an untouched mask looks
    // that far.
    const TPlane ma = BoxMean(a, w, h, r), mb = BoxMean(b, w, h, r);
    // Where the mask is the same all round (2 r), it stays as it is.
    const TPlane near = BoxMean(p, w, h, 2 * r);
    TMask out = mask;
    for (std::size_t i = 0; i < n; ++i) {
        // Keeps full background at exactly 0 and full person at exactly 255, free of rounding;
        // Decontaminate and WallLeftAtEdge test for these exact values.
        if (near[i] <= 0.0f || near[i] >= 1.0f) continue;
        const float q = ma[i] * I[i] + mb[i];
        out.alpha[i] = static_cast<std::uint8_t>(std::clamp(q * 255.0f + 0.5f, 0.0f, 255.0f));
    }
    return out;
}

// Fills every pixel, those under the person too, with the mean colour of the wall pixels within
// radius.
TRgbRaster EstimateBackground(const TRgbRaster& photo, const TMask& mask, int radius) {
    const int w = photo.Width(), h = photo.Height();
    const std::size_t n = std::size_t(w) * std::size_t(h);
    TPlane weight(n), c[3] = {TPlane(n), TPlane(n), TPlane(n)};
    double total[3] = {0, 0, 0}, count = 0;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = photo.Row(y);
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
            // Only alpha below 8 counts as wall, so that soft edge pixels do not bring the
            // person's colour into it.
            const float wt = mask.alpha[i] < 8 ? 1.0f : 0.0f;
            weight[i] = wt;
            for (int k = 0; k < 3; ++k) {
                c[k][i] = wt * row[3 * x + k];
                total[k] += c[k][i];
            }
            count += wt;
        }
    }
    const TPlane mw = BoxMean(weight, w, h, radius);
    TPlane m[3];
    for (int k = 0; k < 3; ++k) m[k] = BoxMean(c[k], w, h, radius);
    TRgbRaster out = TRgbRaster::MakeUninitialised(w, h);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = out.Row(y);
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
            for (int k = 0; k < 3; ++k) {
                // Dividing by the weight's mean undoes the pixels left out: wall of 200 over a
                // quarter of the window gives 50 / 0.25 = 200. Where the window holds practically
                // no wall, the whole photo's wall mean stands in, or black if there is no wall at
                // all.
                const double v = mw[i] > 1e-4f ? m[k][i] / mw[i] : (count > 0 ? total[k] / count : 0.0);
                row[3 * x + k] = static_cast<std::uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
            }
        }
    }
    return out;
}

TRgbRaster Decontaminate(const TRgbRaster& photo, const TMask& mask, const TRgbRaster& background) {
    const int w = photo.Width(), h = photo.Height();
    const std::size_t n = std::size_t(w) * std::size_t(h);
    // The person's mean colour nearby, from the pixels that are surely the person.
    TPlane weight(n), c[3] = {TPlane(n), TPlane(n), TPlane(n)};
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = photo.Row(y);
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
            weight[i] = mask.alpha[i] > 242 ? 1.0f : 0.0f;
            for (int k = 0; k < 3; ++k) c[k][i] = weight[i] * row[3 * x + k];
        }
    }
    // The reach grows with the picture: 10 pixels for a shorter side of 600, never under 2.
    const int r = std::max(2, std::min(w, h) / 60);
    const TPlane mw = BoxMean(weight, w, h, r);
    TPlane m[3];
    for (int k = 0; k < 3; ++k) m[k] = BoxMean(c[k], w, h, r);
    TRgbRaster out = photo;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = photo.Row(y);
        const std::uint8_t* bg = background.Row(y);
        std::uint8_t* o = out.Row(y);
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
            const std::uint8_t a8 = mask.alpha[i];
            if (a8 == 255 || a8 == 0) continue;
            const float a = a8 / 255.0f;
            // Steady above a half, the nearby person's colour below a tenth, blended between.
            const float trust = std::clamp((a - 0.1f) / 0.4f, 0.0f, 1.0f);
            for (int k = 0; k < 3; ++k) {
                // Solves photo = a * person + (1 - a) * wall for the person. At alpha 128, a photo
                // value of 150 over a wall of 200 gives about 100. An error in the wall grows by
                // (1 - a) / a, ninefold at a tenth, hence the blend towards the nearby colour. The
                // floor of 0.05 matters only where no sure person pixel is near, as trust is 0
                // that low.
                const float f = std::clamp((in[3 * x + k] - (1 - a) * bg[3 * x + k]) / std::max(a, 0.05f), 0.0f, 255.0f);
                const float near = mw[i] > 1e-4f ? m[k][i] / mw[i] : f;
                const float v = trust * f + (1 - trust) * near;
                o[3 * x + k] = static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
            }
        }
    }
    return out;
}

// The foreground must hold the person's full colours, not ones already multiplied by alpha, since
// they are weighted here.
TRgbRaster CompositeOnColour(const TRgbRaster& foreground, const TMask& mask, TRgb colour) {
    TRgbRaster out = TRgbRaster::MakeUninitialised(foreground.Width(), foreground.Height());
    const int k[3] = {colour.r, colour.g, colour.b};
    for (int y = 0; y < foreground.Height(); ++y) {
        const std::uint8_t* f = foreground.Row(y);
        std::uint8_t* o = out.Row(y);
        for (int x = 0; x < foreground.Width(); ++x) {
            // In whole numbers, with 127 added to round to the nearest: alpha 255 gives the
            // foreground exactly and alpha 0 the plain colour exactly.
            const int a = mask.alpha[std::size_t(y) * std::size_t(foreground.Width()) + std::size_t(x)];
            for (int c = 0; c < 3; ++c)
                o[3 * x + c] = static_cast<std::uint8_t>((a * f[3 * x + c] + (255 - a) * k[c] + 127) / 255);
        }
    }
    return out;
}

// The share, 0 to 1, of the person's pixels along the edge inside zone that still look like the
// wall. The wall's colour comes from the photo, the tested colours from foreground; an edge band
// without pixels gives 0.
double WallLeftAtEdge(const TRgbRaster& photo, const TMask& alpha, const TRgbRaster& foreground,
                      const TRect& zone) {
    const int w = photo.Width(), h = photo.Height();
    const std::size_t n = std::size_t(w) * std::size_t(h);
    const TRgbRaster wall = EstimateBackground(photo, alpha, 10);
    // The person's mean colour nearby, from the pixels surely theirs.
    TPlane weight(n), c[3] = {TPlane(n), TPlane(n), TPlane(n)};
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = foreground.Row(y);
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
            const float wt = alpha.alpha[i] == 255 ? 1.0f : 0.0f;
            weight[i] = wt;
            for (int k = 0; k < 3; ++k) c[k][i] = wt * row[3 * x + k];
        }
    }
    const TPlane mw = BoxMean(weight, w, h, 8);
    TPlane m[3];
    for (int k = 0; k < 3; ++k) m[k] = BoxMean(c[k], w, h, 8);
    auto isWall = [&](int x, int y) { return alpha.At(x, y) < 128; };
    std::size_t band = 0, like = 0;
    for (int y = std::max(0, zone.top); y < std::min(h, zone.bottom); ++y)
        for (int x = std::max(0, zone.left); x < std::min(w, zone.right); ++x) {
            if (isWall(x, y)) continue;
            bool nearWall = false;
            for (int dy = -kEdgeBand; dy <= kEdgeBand && !nearWall; ++dy)
                for (int dx = -kEdgeBand; dx <= kEdgeBand && !nearWall; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    // Positions outside the picture are not wall, so a body cut by the picture's
                    // border has no edge there. Neighbours outside zone do count.
                    nearWall = xx >= 0 && yy >= 0 && xx < w && yy < h && isWall(xx, yy);
                }
            if (!nearWall) continue;
            ++band;
            const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
            // With no fully opaque pixel nearby there is nothing to compare with; the pixel stays
            // in band and so lowers the share.
            if (mw[i] < 1e-3f) continue;
            const std::uint8_t* f = foreground.Row(y) + 3 * x;
            const std::uint8_t* b = wall.Row(y) + 3 * x;
            int toWall = 0, personToWall = 0;
            for (int k = 0; k < 3; ++k) {
                toWall = std::max(toWall, std::abs(int(f[k]) - int(b[k])));
                personToWall = std::max(personToWall, std::abs(int(std::lround(m[k][i] / mw[i])) - int(b[k])));
            }
            // Being close to the wall's colour counts only where the person nearby is clearly
            // different from it. Otherwise a white shirt before a white wall would be taken for
            // wall left over.
            if (toWall < kWallLike && personToWall >= kPersonApart) ++like;
        }
    return band ? double(like) / double(band) : 0.0;
}

}  // namespace corvantis
