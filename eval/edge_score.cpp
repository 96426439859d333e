/*
 * Makes a reference cut-out of a person from a plain-wall photo and scores other cut-outs against
 * it. MakeKnownPerson comes first: it crops and scales around the head, then solves alpha and
 * colour at twice the working size and reduces both. OnBusyBackground sets the double-size pair on
 * a generated picture, and EdgeError compares a candidate with the reduced pair inside the band
 * stored beside it. Candidates must therefore have the size of the plain picture.
 */
#include "eval/edge_score.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "core/background/alpha_matting.h"
#include "core/background/background_replacement.h"
#include "core/picture/area_reduction.h"

namespace corvantis::eval {
namespace {

std::size_t Index(int x, int y, int w) { return std::size_t(y) * std::size_t(w) + std::size_t(x); }

}  // namespace

// The same kind, size and seed give the same picture, because mt19937's sequence is fixed by the
// standard and next() takes a plain remainder instead of a library distribution. Adding or
// reordering calls of next() changes everything drawn after them.
TRgbRaster BusyBackground(TBusyKind kind, TSize size, unsigned seed) {
    std::mt19937 random(seed);
    auto next = [&](int n) { return static_cast<int>(random() % std::uint32_t(n)); };
    TRgbRaster out = TRgbRaster::MakeWhite(size.width, size.height);
    // At least 2, so that unit / 2 below is never zero.
    const int unit = std::max(2, size.width / 60);  // a feature size in proportion to the picture
    switch (kind) {
        case TBusyKind::Stripes: {
            // Diagonal stripes of four colours.
            const TRgb colours[4] = {{200, 40, 40}, {240, 220, 60}, {30, 90, 200}, {30, 30, 30}};
            // With unit 5 a stripe is 10 pixels wide, and each row down shifts the pattern by 2,
            // so the colour at a given x changes every 5 rows.
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x) out.SetPixel(x, y, colours[((x + 2 * y) / (2 * unit)) % 4]);
            break;
        }
        case TBusyKind::Noise: {
            // Blobs of random colour (a coarse grid, blended) with fine grain over them.
            const int cell = 3 * unit, gw = size.width / cell + 2, gh = size.height / cell + 2;
            // The two extra columns and rows keep x0 + 1 and y0 + 1 inside the grid: width 100 and
            // cell 15 give 8 columns, and x = 99 reads columns 6 and 7.
            std::vector<int> grid(std::size_t(gw) * std::size_t(gh) * 3);
            // Values run from 20 to 235, which leaves room for the grain of -20 to 20 added below.
            for (int& v : grid) v = 20 + next(216);
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x) {
                    const double gx = double(x) / cell, gy = double(y) / cell;
                    const int x0 = static_cast<int>(gx), y0 = static_cast<int>(gy);
                    const double fx = gx - x0, fy = gy - y0;
                    std::uint8_t* p = out.Row(y) + 3 * x;
                    for (int c = 0; c < 3; ++c) {
                        auto g = [&](int i, int j) { return grid[(Index(i, j, gw)) * 3 + std::size_t(c)]; };
                        // Blends the four surrounding grid values by the pixel's distance from
                        // each, so the blobs have no hard cell borders.
                        const double v = (1 - fy) * ((1 - fx) * g(x0, y0) + fx * g(x0 + 1, y0)) +
                                         fy * ((1 - fx) * g(x0, y0 + 1) + fx * g(x0 + 1, y0 + 1));
                        p[c] = static_cast<std::uint8_t>(std::clamp(v + next(41) - 20, 0.0, 255.0));
                    }
                }
            break;
        }
        case TBusyKind::Blocks: {
            // Lines of dark "words" on a pale sign, with a few coloured panels.
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x) out.SetPixel(x, y, {232, 228, 214});
            for (int panel = 0; panel < 6; ++panel) {
                const int pw = 6 * unit + next(12 * unit), ph = 6 * unit + next(12 * unit);
                const int px = next(size.width), py = next(size.height);
                // Braces evaluate their parts from left to right, which keeps the three draws in a
                // fixed order.
                const TRgb c{std::uint8_t(next(256)), std::uint8_t(next(256)), std::uint8_t(next(256))};
                for (int y = py; y < std::min(size.height, py + ph); ++y)
                    for (int x = px; x < std::min(size.width, px + pw); ++x) out.SetPixel(x, y, c);
            }
            for (int line = 0; line * 3 * unit < size.height; ++line) {
                int x = next(2 * unit);
                const int y0 = line * 3 * unit + unit / 2, y1 = y0 + 2 * unit - unit / 2;
                while (x < size.width) {
                    const int word = unit + next(5 * unit);
                    // Every third column group is left pale, like gaps between letters: with unit
                    // 10, 10 dark columns and then 5 pale ones, counted from the picture's left
                    // side and not from the word's.
                    for (int y = y0; y < std::min(y1, size.height); ++y)
                        for (int i = x; i < std::min(x + word, size.width); ++i)
                            if ((i / std::max(1, unit / 2)) % 3 != 2) out.SetPixel(i, y, {40, 36, 30});
                    x += word + unit;
                }
            }
            break;
        }
    }
    return out;
}

TRgbRaster Composite(const TRgbRaster& f, const TMask& alpha, const TRgbRaster& background) {
    TRgbRaster out = TRgbRaster::MakeUninitialised(f.Width(), f.Height());
    for (int y = 0; y < f.Height(); ++y)
        for (int x = 0; x < f.Width(); ++x) {
            // Adding 127 rounds to the nearest level: alpha 128 with 200 over 0 gives 25727 / 255
            // = 100. Alpha 255 returns f exactly and alpha 0 the background.
            const int a = alpha.At(x, y);
            for (int c = 0; c < 3; ++c)
                out.Row(y)[3 * x + c] = static_cast<std::uint8_t>(
                    (a * f.Row(y)[3 * x + c] + (255 - a) * background.Row(y)[3 * x + c] + 127) / 255);
        }
    return out;
}

TRgbRaster PlainPicture(TSize size, TRgb colour) {
    TRgbRaster out = TRgbRaster::MakeUninitialised(size.width, size.height);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) out.SetPixel(x, y, colour);
    return out;
}

std::optional<TMask> PersonAtHead(const TMask& mask, const TBoxF& head) {
    // The face is taken as the middle 70 % of the head's width and its lower three quarters: a
    // head 100 by 200 at the origin gives x 15 to 85 and y 50 to 200, with 220 as the last
    // argument below.
    const TBoxF face{head.x + 0.15 * head.width, head.y + 0.25 * head.height, 0.7 * head.width, 0.75 * head.height};
    return PersonAtFace(mask, face, head.y + 1.1 * head.height);
}

std::optional<TKnownPerson> MakeKnownPerson(const TRgbRaster& photo, const THead& head, const TMaskMaker& separate) {
    // Scales the head to 120 pixels wide: a head of 480 gives s = 0.25, and the 170 pixels kept on
    // each side are 680 in the photo. The crop stops at the photo's borders, so it can be smaller
    // and the head off its centre.
    const double s = 120.0 / std::max(1.0, head.Width());
    const double left = std::max(0.0, head.CentreX() - 170 / s), right = std::min<double>(photo.Width(), head.CentreX() + 170 / s);
    const double top = std::max(0.0, head.top - 110 / s), bottom = std::min<double>(photo.Height(), head.top + 320 / s);
    const TAreaF area{left, top, right - left, bottom - top};
    const TSize size{std::max(8, static_cast<int>(std::lround(area.width * s))),
                     std::max(8, static_cast<int>(std::lround(area.height * s)))};
    TKnownPerson p;
    p.plain = ResampleByArea(photo, area, size);
    // Exactly twice the working size, so that both sizes show the same area and the matte can be
    // reduced onto p.plain.
    p.plain2x = ResampleByArea(photo, area, {2 * size.width, 2 * size.height});
    // From here on the head is in pixels of p.plain, no longer of the photo.
    p.head = {(head.left - left) * s, (head.top - top) * s, head.Width() * s, (head.bottom - head.top) * s};
    const std::optional<TMask> found = separate(p.plain);
    if (!found) return std::nullopt;
    const std::optional<TMask> person = PersonAtHead(*found, p.head);
    if (!person) return std::nullopt;
    // On the plain wall the colours tell person from wall well: a wide band, a close solve.
    TEdgeMatting reference;
    // Distances count pixels of the double-size picture, so 6 and 16 here are 3 and 8 at the
    // working size.
    reference.inside = 6;
    reference.outside = 16;
    reference.solve.eps = 1e-7;
    reference.solve.prior = 1e-5;
    reference.solve.maxIterations = 300;
    reference.solve.tolerance = 1e-6;
    reference.solve.sampleWeight = 0.1;
    reference.solve.sampleRadius = 20;
    reference.solve.sampleStep = 4;
    reference.solve.samplesEachSide = 121;
    reference.solve.sampleSpread = 0.1;
    reference.wideRadius = 16;
    reference.narrowRadius = 2;
    // Made of the steps themselves (one round, blur fusion for the colour), so that the known
    // answer stays what it is when the edge the program makes changes.
    const TMask start = ResizeMaskBilinear(*person, p.plain2x.Size());
    // Alpha has to be solved first, since the colour estimate reads it, and both are needed for
    // the reduction.
    p.alpha2x = SolveAlpha(p.plain2x, MakeTrimap(start, reference.inside, reference.outside), start, reference.solve);
    p.foreground2x = EstimateMatteColours(p.plain2x, p.alpha2x, reference.wideRadius, reference.narrowRadius).foreground;
    ReduceMatte(p.alpha2x, p.foreground2x, size, p.alpha, p.foreground);
    // The band: within 4 pixels of the edge (alpha crossing a half), or partly the person.
    const TMask near = MakeTrimap(p.alpha, 4, 4);
    p.band = TMask(size.width, size.height);
    // The second test takes in fine strands away from the half crossing: alpha 40 counts even
    // there, while alpha 5 counts only near the edge.
    for (std::size_t i = 0; i < p.band.alpha.size(); ++i)
        p.band.alpha[i] = near.alpha[i] == kTrimapUnknown || (p.alpha.alpha[i] >= 13 && p.alpha.alpha[i] <= 242) ? 255 : 0;
    return p;
}

// The result has twice the working size; the caller reduces it to p.plain's size, which mixes
// person and background within edge pixels as a camera would.
TRgbRaster OnBusyBackground(const TKnownPerson& p, TBusyKind kind, unsigned seed) {
    const TRgbRaster busy = BusyBackground(kind, p.plain2x.Size(), seed);
    return Composite(p.foreground2x, p.alpha2x, busy);
}

// Comparing finished pictures instead of mattes means a wrong colour costs nothing where alpha is
// 0. The result is a share from 0 to 1: 50 pixels off in a band of 1000 give 0.05, and an empty
// band gives 0.
double EdgeError(const TKnownPerson& p, const TRgbRaster& f, const TMask& alpha, TRgb colour) {
    const TRgbRaster plain = PlainPicture(p.plain.Size(), colour);
    const TRgbRaster want = Composite(p.foreground, p.alpha, plain), got = Composite(f, alpha, plain);
    std::size_t inBand = 0, off = 0;
    for (int y = 0; y < want.Height(); ++y)
        for (int x = 0; x < want.Width(); ++x) {
            if (!p.band.At(x, y)) continue;
            ++inBand;
            int worst = 0;
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(want.Row(y)[3 * x + c] - got.Row(y)[3 * x + c]));
            // The worst channel decides: a difference of 24 still passes and 25 counts as off.
            off += worst > 24;
        }
    return inBand ? double(off) / double(inBand) : 0.0;
}

}  // namespace corvantis::eval
