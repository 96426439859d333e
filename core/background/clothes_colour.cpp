#include "core/background/clothes_colour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace corvantis {
namespace {

double Distance(TRgb a, TRgb b) {
    const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return std::sqrt(dr * dr + dg * dg + db * db);
}

// Bare shoulders are not clothes: red above green above blue, red at least 30 above blue.
bool LooksLikeSkin(TRgb c) { return c.r > c.g && c.g > c.b && c.r - c.b >= 30; }

constexpr TBackdrop kBackdrops[3] = {TBackdrop::Blue, TBackdrop::Red, TBackdrop::White};

}  // namespace

std::vector<TRgb> ShoulderColours(const TRgbRaster& foreground, const TMask& alpha, const THead& head) {
    std::vector<TRgb> out;
    const int w = alpha.width, h = alpha.height;
    if (w <= 0 || h <= 0 || foreground.Width() != w || foreground.Height() != h) return out;
    // Each pixel's distance to the nearest one that is not the person (alpha below 128), by rows
    // and columns, up to the band (city-block, two passes).
    const int far = kShoulderBand + 1;
    std::vector<int> d(std::size_t(w) * std::size_t(h), far);
    auto at = [&](int x, int y) -> int& { return d[std::size_t(y) * std::size_t(w) + std::size_t(x)]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (alpha.At(x, y) < 128) {
                at(x, y) = 0;
                continue;
            }
            int v = at(x, y);
            if (x > 0) v = std::min(v, at(x - 1, y) + 1);
            if (y > 0) v = std::min(v, at(x, y - 1) + 1);
            at(x, y) = v;
        }
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            int v = at(x, y);
            if (x + 1 < w) v = std::min(v, at(x + 1, y) + 1);
            if (y + 1 < h) v = std::min(v, at(x, y + 1) + 1);
            at(x, y) = v;
        }
    // The photo's own edge is not the outline: a shoulder cut by it has no outline there.
    const int top = std::max(0, static_cast<int>(std::ceil(head.bottom + 0.1 * head.Width())));
    const double neck = 0.35 * head.Width();
    for (int y = top; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (std::abs(x + 0.5 - head.CentreX()) > neck && alpha.At(x, y) >= 250 && at(x, y) <= kShoulderBand) {
                const TRgb c = PixelAt(foreground, x, y);
                if (!LooksLikeSkin(c)) out.push_back(c);
            }
    return out;
}

std::array<double, 3> ClothesDistances(const std::vector<TRgb>& clothes) {
    std::array<double, 3> out{};
    for (int i = 0; i < 3; ++i) {
        const TRgb colour = BackdropColour(kBackdrops[i]);
        if (clothes.empty()) {
            out[std::size_t(i)] = Distance({0, 0, 0}, {255, 255, 255});
            continue;
        }
        std::vector<double> d;
        d.reserve(clothes.size());
        for (const TRgb c : clothes) d.push_back(Distance(c, colour));
        const auto nth = d.begin() + std::ptrdiff_t((d.size() * 2) / 5);
        std::nth_element(d.begin(), nth, d.end());
        out[std::size_t(i)] = *nth;
    }
    return out;
}

std::array<bool, 3> ClothesNear(const std::array<double, 3>& distances) {
    std::array<bool, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) out[i] = distances[i] < kClothesNear;
    return out;
}

TBackdrop ColourApartFromClothes(const std::array<double, 3>& distances) {
    // The colours registration photos use most, in that order, where the clothes stand apart.
    for (const TBackdrop b : {TBackdrop::Blue, TBackdrop::White, TBackdrop::Red})
        if (distances[static_cast<std::size_t>(b)] >= kClothesNear) return b;
    std::size_t best = 0;
    for (std::size_t i = 1; i < 3; ++i)
        if (distances[i] > distances[best]) best = i;
    return kBackdrops[best];
}

}  // namespace corvantis
