#include "core/background/wall_pieces.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/background/alpha_matting.h"

namespace corvantis {

namespace {

// A colour as compared here: luma at 0.4 of its weight, and two chroma axes relative to the
// brightness (damped in the dark), so that the wall in a head's shadow is still the wall's colour.
struct TTone {
    float l = 0, a = 0, b = 0;
};

TTone ToneOf(const std::uint8_t* p) {
    const float r = p[0], g = p[1], b = p[2];
    const float sum = r + g + b + 30;
    return {0.4f * (0.299f * r + 0.587f * g + 0.114f * b), 382.5f * (r - g) / sum, 382.5f * (b - (r + g) / 2) / sum};
}

float Distance2(const TTone& p, const TTone& q) {
    const float dl = p.l - q.l, da = p.a - q.a, db = p.b - q.b;
    return dl * dl + da * da + db * db;
}

}  // namespace

TMask WithoutWallPieces(const TRgbRaster& picture, const TMask& mask, const TBoxF& face, const TWallPieceRules& rules) {
    const int w = mask.width, h = mask.height;
    if (mask.Empty() || picture.Width() != w || picture.Height() != h || face.width <= 0 || face.height <= 0)
        return mask;
    const double fw = face.width;
    // Nothing below the neck is looked at, nor taken as a sample of the person; nor the crown,
    // whose thin hair has nothing deep inside to stand for it.
    const int bottom = std::clamp(static_cast<int>(face.y + rules.lowestRow * face.height), 0, h);
    const int top = std::clamp(static_cast<int>(face.y), 0, bottom);
    const int reach = std::max(2, static_cast<int>(std::lround(rules.reach * fw)));
    // Samples on a grid fixed to the picture, about a dozen each way from a pixel.
    const int step = std::max(1, reach / 12);
    const float wallLike2 = static_cast<float>(rules.wallLike * rules.wallLike);
    const float minLuma = static_cast<float>(0.4 * rules.minLuma);
    const float minChroma2 = static_cast<float>(rules.minChroma * rules.minChroma);
    std::vector<TTone> tones(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            tones[std::size_t(y) * std::size_t(w) + std::size_t(x)] = ToneOf(picture.Row(y) + 3 * x);
    const auto toneAt = [&](int x, int y) -> const TTone& {
        return tones[std::size_t(y) * std::size_t(w) + std::size_t(x)];
    };
    TMask out = mask;
    // A piece wider than the edge's depth goes in passes, each from the edge the last one left.
    for (int pass = 0; pass < kWallPiecePasses; ++pass) {
        const TMask zones = MakeTrimap(out, rules.edgeDepth * fw, rules.wallGap * fw);
        // The person's colours from deep inside: a piece of wall larger than the edge's depth
        // must not stand for the person itself.
        const TMask deep = MakeTrimap(out, rules.personDepth * fw, 0);
        TMask next = out;
        bool changed = false;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < w; ++x) {
                if (out.At(x, y) < 128 || zones.At(x, y) == kTrimapPerson) continue;
                const TTone& c = toneAt(x, y);
                // Dark and grey pixels: hair and shadow have such colours as much as a wall.
                if (c.l < minLuma || c.a * c.a + c.b * c.b < minChroma2) continue;
                const int x0 = std::max(0, x - reach) / step * step, x1 = std::min(w - 1, x + reach);
                const int y0 = std::max(0, y - reach) / step * step, y1 = std::min(h - 1, y + reach);
                float wall2 = std::numeric_limits<float>::max();
                for (int sy = y0; sy <= y1; sy += step)
                    for (int sx = x0; sx <= x1; sx += step)
                        if (zones.At(sx, sy) == kTrimapWall) wall2 = std::min(wall2, Distance2(c, toneAt(sx, sy)));
                // No wall near, or none of its colour: not a piece of it.
                if (wall2 > wallLike2) continue;
                float person2 = std::numeric_limits<float>::max();
                for (int sy = y0; sy <= std::min(y1, bottom - 1); sy += step)
                    for (int sx = x0; sx <= x1; sx += step)
                        if (deep.At(sx, sy) == kTrimapPerson) person2 = std::min(person2, Distance2(c, toneAt(sx, sy)));
                const double wall = std::sqrt(double(wall2)), person = std::sqrt(double(person2));
                if (person >= wall + rules.personApart && person >= rules.apartRatio * wall) {
                    next.At(x, y) = 0;
                    changed = true;
                }
            }
        out = std::move(next);
        if (!changed) break;
    }
    return out;
}

}  // namespace corvantis

namespace corvantis {

double ColourfulWallShare(const TRgbRaster& photo, const TMask& alpha, const TRect& zone) {
    const int w = alpha.width, h = alpha.height;
    if (alpha.Empty() || photo.Width() != w || photo.Height() != h) return 0;
    const float minLuma = static_cast<float>(0.4 * kColourfulLuma);
    const float minChroma2 = static_cast<float>(kColourfulChroma * kColourfulChroma);
    long wall = 0, colourful = 0;
    for (int y = std::max(0, zone.top); y < std::min(h, zone.bottom); ++y)
        for (int x = std::max(0, zone.left); x < std::min(w, zone.right); ++x) {
            if (alpha.At(x, y) != 0) continue;
            ++wall;
            const TTone t = ToneOf(photo.Row(y) + 3 * x);
            colourful += t.l >= minLuma && t.a * t.a + t.b * t.b >= minChroma2;
        }
    return wall > 0 ? double(colourful) / double(wall) : 0;
}

}  // namespace corvantis
