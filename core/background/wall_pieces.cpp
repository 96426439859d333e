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

// Whether any sample of the person (deep) on the grid within the window is nearer than
// limit2 (squared) to c.
bool PersonSampleWithin(const TMask& deep, const std::vector<TTone>& tones, const TTone& c, int x0, int x1, int y0,
                        int y1, int step, float limit2) {
    const int w = deep.width;
    for (int sy = y0; sy <= y1; sy += step)
        for (int sx = x0; sx <= x1; sx += step) {
            const std::size_t i = std::size_t(sy) * std::size_t(w) + std::size_t(sx);
            if (deep.alpha[i] == kTrimapPerson && Distance2(c, tones[i]) < limit2) return true;
        }
    return false;
}

TMask Cleared(const TRgbRaster& picture, const TMask& mask, const TBoxF& face, const TWallPieceRules& rules) {
    const int w = mask.width, h = mask.height;
    const double fw = face.width;
    // Nothing below the neck is looked at, nor taken as a sample of the person; nor the crown,
    // whose thin hair has nothing deep inside to stand for it.
    const int bottom = std::clamp(static_cast<int>(face.y + rules.lowestRow * face.height), 0, h);
    const int top = std::clamp(static_cast<int>(face.y), 0, bottom);
    const int reach = std::max(2, static_cast<int>(std::lround(rules.reach * fw)));
    // Samples on a grid fixed to the rows worked on, seven each way from a pixel.
    const int step = std::max(1, reach / 7);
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
    // Near where the last pass took pixels (the first looks everywhere): only there can the next
    // find more, within reach of a wall sample it made or of a deep sample it took away.
    std::vector<std::uint8_t> near(std::size_t(w) * std::size_t(h), 1);
    // A piece wider than the edge's depth goes in passes, each from the edge the last one left.
    for (int pass = 0; pass < kWallPiecePasses; ++pass) {
        const TMask zones = MakeTrimap(out, rules.edgeDepth * fw, rules.wallGap * fw);
        // A wall with no colour strong enough that a pixel of the colour looked at could be like
        // it (a white, grey or dark wall) has no pieces to find.
        if (pass == 0) {
            const float reachable = static_cast<float>(std::max(0.0, rules.minChroma - rules.wallLike));
            bool coloured = false;
            for (int y = 0; y < h && !coloured; ++y)
                for (int x = 0; x < w && !coloured; ++x) {
                    const TTone& t = toneAt(x, y);
                    coloured = zones.At(x, y) == kTrimapWall && t.a * t.a + t.b * t.b >= reachable * reachable;
                }
            if (!coloured) break;
        }
        // The person's colours from deep inside: a piece of wall larger than the edge's depth
        // must not stand for the person itself.
        const TMask deep = MakeTrimap(out, rules.personDepth * fw, 0);
        TMask next = out;
        bool changed = false;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < w; ++x) {
                if (out.At(x, y) < 128 || zones.At(x, y) == kTrimapPerson ||
                    !near[std::size_t(y) * std::size_t(w) + std::size_t(x)])
                    continue;
                const TTone& c = toneAt(x, y);
                // Dark and grey pixels: hair and shadow have such colours as much as a wall.
                if (c.l < minLuma || c.a * c.a + c.b * c.b < minChroma2) continue;
                const int x0 = std::max(0, x - reach) / step * step, x1 = std::min(w - 1, x + reach);
                const int y0 = std::max(0, y - reach) / step * step, y1 = std::min(h - 1, y + reach);
                float wall2 = std::numeric_limits<float>::max();
                int wallSamples = 0, like = 0;
                for (int sy = y0; sy <= y1; sy += step)
                    for (int sx = x0; sx <= x1; sx += step)
                        if (zones.At(sx, sy) == kTrimapWall) {
                            const float d2 = Distance2(c, toneAt(sx, sy));
                            wall2 = std::min(wall2, d2);
                            ++wallSamples;
                            like += d2 <= wallLike2;
                        }
                // No wall near, or too little of it of this colour (a logo's colour on the wall is
                // no sign that a cheek or shoulder beside it is the wall): not a piece of it.
                if (wall2 > wallLike2 || like < rules.likeShare * wallSamples) continue;
                // A person's sample nearer than this keeps the pixel: the search ends there.
                const double wall = std::sqrt(double(wall2));
                const double apart = std::max(wall + rules.personApart, rules.apartRatio * wall);
                if (PersonSampleWithin(deep, tones, toneAt(x, y), x0, x1, y0, std::min(y1, bottom - 1), step,
                                       static_cast<float>(apart * apart)))
                    continue;
                next.At(x, y) = 0;
                changed = true;
            }
        if (!changed) break;
        // The next pass looks within reach of what this one took, and as far again as the deep
        // samples it took away lay inside.
        const int around = reach + static_cast<int>(std::ceil(rules.personDepth * fw));
        std::vector<int> taken(std::size_t(w + 1) * std::size_t(h + 1), 0);  // summed-area table
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                taken[std::size_t(y + 1) * std::size_t(w + 1) + std::size_t(x + 1)] =
                    (out.At(x, y) >= 128 && next.At(x, y) < 128) + taken[std::size_t(y) * std::size_t(w + 1) + std::size_t(x + 1)] +
                    taken[std::size_t(y + 1) * std::size_t(w + 1) + std::size_t(x)] - taken[std::size_t(y) * std::size_t(w + 1) + std::size_t(x)];
        const auto sum = [&](int x, int y) { return taken[std::size_t(y) * std::size_t(w + 1) + std::size_t(x)]; };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int x0 = std::max(0, x - around), x1 = std::min(w, x + around + 1);
                const int y0 = std::max(0, y - around), y1 = std::min(h, y + around + 1);
                near[std::size_t(y) * std::size_t(w) + std::size_t(x)] = sum(x1, y1) - sum(x0, y1) - sum(x1, y0) + sum(x0, y0) > 0;
            }
        out = std::move(next);
    }
    return out;
}

}  // namespace

TMask WithoutWallPieces(const TRgbRaster& picture, const TMask& mask, const TBoxF& face, const TWallPieceRules& rules) {
    const int w = mask.width, h = mask.height;
    if (mask.Empty() || picture.Width() != w || picture.Height() != h || face.width <= 0 || face.height <= 0)
        return mask;
    // Only the rows looked at and those within reach of them, with room for the depth of the person
    // samples, matter: the work is done on them.
    const int margin = static_cast<int>(std::ceil((rules.reach + rules.personDepth) * face.width)) + 2;
    const int y0 = std::clamp(static_cast<int>(face.y) - margin, 0, h);
    const int y1 = std::clamp(static_cast<int>(face.y + rules.lowestRow * face.height) + margin, y0, h);
    if (y1 <= y0) return mask;
    TRgbRaster rows = TRgbRaster::MakeUninitialised(w, y1 - y0);
    TMask part(w, y1 - y0);
    for (int y = y0; y < y1; ++y) {
        std::copy_n(picture.Row(y), 3 * std::size_t(w), rows.Row(y - y0));
        std::copy_n(mask.alpha.begin() + std::ptrdiff_t(y) * w, w, part.alpha.begin() + std::ptrdiff_t(y - y0) * w);
    }
    const TMask cleared = Cleared(rows, part, {face.x, face.y - y0, face.width, face.height}, rules);
    TMask out = mask;
    std::copy(cleared.alpha.begin(), cleared.alpha.end(), out.alpha.begin() + std::ptrdiff_t(y0) * w);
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
