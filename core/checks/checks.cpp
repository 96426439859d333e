#include "core/checks/checks.h"

#include <algorithm>

#include "core/picture/geometry.h"

namespace corvantis {
namespace {

// A strong channel c with the other two below t + 190, where t is how far c exceeds 150.
bool Dominates(int c, int otherSum) {
    const int t = c > 150 ? c - 150 : 0;
    return c > t + 100 && otherSum < t + 190;
}

// Steps of at least 1, so that a tiny picture cannot make a sampling loop stand still.
std::int32_t Step(double length) { return std::max(1, round_half_even(length)); }

std::vector<TPoint> RowPoints(TSize size, std::int32_t y, std::size_t more = 0) {
    std::vector<TPoint> points;
    // Room for the points at once (and for `more` the caller adds): 自动对齐 judges hundreds of
    // frames a photo, and allocations add up, each a turn at the heap's lock.
    const std::int32_t step = Step(size.width / 5.0);
    points.reserve(static_cast<std::size_t>(std::max(0, size.width - 1) / step + 1) + more);
    for (std::int32_t x = 1; x < size.width; x += step) points.push_back({x, y});
    return points;
}

int Mismatches(const TRgbRaster& result, const std::vector<TPoint>& points, ColourClass c) {
    int count = 0;
    for (const TPoint p : points) count += PixelMismatch(PixelAt(result, p.x, p.y), c);
    return count;
}

}  // namespace

int PixelMismatch(TRgb pixel, ColourClass colourClass) {
    const int r = pixel.r, g = pixel.g, b = pixel.b;
    switch (colourClass) {
        case ColourClass::B:
            return Dominates(b, r + g) ? 0 : 1;
        case ColourClass::R:
            return Dominates(r, g + b) ? 0 : 1;
        case ColourClass::W:
            return r > 200 && g > 200 && b > 200 ? 0 : 1;
    }
    return 1;
}

std::vector<TPoint> BorderSamplePoints(TSize size) {
    const std::int32_t half = round_half_even(size.height / 2.0);
    const std::int32_t step = Step(size.height / 4.0);
    const std::size_t sides = half > 1 ? static_cast<std::size_t>((half - 2) / step + 1) : 0;
    std::vector<TPoint> points = RowPoints(size, 3, 2 * sides);
    for (std::int32_t y = 1; y < half; y += step) points.push_back({3, y});
    for (std::int32_t y = 1; y < half; y += step) points.push_back({size.width - 3, y});
    return points;
}

std::vector<TPoint> BottomSamplePoints(TSize size) { return RowPoints(size, size.height - 3); }

int CountMismatches(const TRgbRaster& result, ColourClass colourClass) {
    return Mismatches(result, BorderSamplePoints(result.Size()), colourClass);
}

}  // namespace corvantis
