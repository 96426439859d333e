#include "core/background/body_continuation.h"

#include <algorithm>
#include <cmath>

namespace corvantis {
namespace {

// Rows next to the edge the base is the mean of, the lines' directions are measured over, and
// the texture is taken from (repeated downward).
constexpr int kBaseRows = 3;
constexpr int kSlopeRows = 8;
constexpr int kTextureRows = 32;
// Rows over which the repeated texture takes over from the reflected one.
constexpr int kJoinRows = 4;
// Columns either side over which a line's direction is measured, and the base smoothed.
constexpr int kSlopeRadius = 4;
constexpr int kBaseRadius = 2;
// A pattern's texture is bounded by this many times its typical size (the median).
constexpr float kPatternContrast = 3;
// Squared steps of this size per sample count as noise, not as a line: a flat or noisy stretch
// keeps its columns.
constexpr double kNoiseStep = 6;

}  // namespace

void ContinueDownward(TFloatPicture& pic, int left, int right, int first, int edge, int end) {
    left = std::max(left, 0);
    right = std::min(right, pic.width);
    first = std::max(first, 0);
    end = std::min(end, pic.height);
    const int n = right - left, C = pic.channels;
    if (n <= 0 || edge <= first || end <= edge) return;
    const int known = edge - first;
    auto at = [&](int x, int y) { return pic.At(left + x, y); };

    // The base: the mean of the last rows, smoothed along them.
    const int baseRows = std::min(kBaseRows, known);
    std::vector<float> mean(std::size_t(n) * std::size_t(C), 0.f), base(mean.size(), 0.f);
    for (int y = edge - baseRows; y < edge; ++y)
        for (int x = 0; x < n; ++x)
            for (int c = 0; c < C; ++c) mean[std::size_t(x * C + c)] += at(x, y)[c] / float(baseRows);
    for (int x = 0; x < n; ++x) {
        const int lo = std::max(0, x - kBaseRadius), hi = std::min(n - 1, x + kBaseRadius);
        for (int c = 0; c < C; ++c) {
            float sum = 0;
            for (int i = lo; i <= hi; ++i) sum += mean[std::size_t(i * C + c)];
            base[std::size_t(x * C + c)] = sum / float(hi - lo + 1);
        }
    }

    // Each column's sideways movement per row: the direction along which the last rows change
    // least (least squares over a window of gradients); where they hardly change across, none.
    std::vector<double> gxx(std::size_t(n), 0.0), gxy(std::size_t(n), 0.0);
    const int slopeTop = std::max(first + 1, edge - kSlopeRows);
    int samples = 0;
    for (int y = slopeTop; y + 1 < edge; ++y) {
        ++samples;
        for (int x = 1; x + 1 < n; ++x)
            for (int c = 0; c < C; ++c) {
                const double gx = 0.5 * (at(x + 1, y)[c] - at(x - 1, y)[c]);
                const double gy = 0.5 * (at(x, y + 1)[c] - at(x, y - 1)[c]);
                gxx[std::size_t(x)] += gx * gx;
                gxy[std::size_t(x)] += gx * gy;
            }
    }
    std::vector<float> slope(std::size_t(n), 0.f);
    if (samples > 0) {
        const double noise = kNoiseStep * kNoiseStep * samples * C * (2 * kSlopeRadius + 1);
        for (int x = 0; x < n; ++x) {
            double a = 0, b = 0;
            for (int i = std::max(0, x - kSlopeRadius); i <= std::min(n - 1, x + kSlopeRadius); ++i) {
                a += gxx[std::size_t(i)];
                b += gxy[std::size_t(i)];
            }
            slope[std::size_t(x)] = static_cast<float>(std::clamp(-b / (a + noise), double(-kMaxSlope), double(kMaxSlope)));
        }
    }

    // The texture: each pixel's difference from its 5 × 5 neighbourhood in the rows next to the
    // edge, bounded.
    const int textureRows = std::min(kTextureRows, known);
    std::vector<float> texture(std::size_t(n) * std::size_t(textureRows) * std::size_t(C), 0.f);
    for (int j = 0; j < textureRows; ++j) {
        const int y = edge - 1 - j;
        const int y0 = std::max(first, y - 2), y1 = std::min(edge - 1, y + 2);
        for (int x = 0; x < n; ++x) {
            const int x0 = std::max(0, x - 2), x1 = std::min(n - 1, x + 2);
            const float count = float((y1 - y0 + 1) * (x1 - x0 + 1));
            for (int c = 0; c < C; ++c) {
                float sum = 0;
                for (int yy = y0; yy <= y1; ++yy)
                    for (int xx = x0; xx <= x1; ++xx) sum += at(xx, yy)[c];
                texture[(std::size_t(j) * std::size_t(n) + std::size_t(x)) * std::size_t(C) + std::size_t(c)] =
                    at(x, y)[c] - sum / count;
            }
        }
    }
    // Bounded by kMaxTexture, or where the cloth is a pattern (a print, sequins: most of its
    // pixels far from their neighbourhood) by the pattern's own contrast, so that it keeps it.
    {
        std::vector<float> typical(std::size_t(n), 0.f), sizes;
        for (int x = 0; x < n; ++x) {
            sizes.clear();
            for (int j = 0; j < textureRows; ++j)
                for (int c = 0; c < C; ++c)
                    sizes.push_back(std::abs(texture[(std::size_t(j) * std::size_t(n) + std::size_t(x)) * std::size_t(C) + std::size_t(c)]));
            const auto mid = sizes.begin() + std::ptrdiff_t(sizes.size() / 2);
            std::nth_element(sizes.begin(), mid, sizes.end());
            typical[std::size_t(x)] = *mid;
        }
        for (int x = 0; x < n; ++x) {
            float most = 0;
            for (int i = std::max(0, x - kSlopeRadius); i <= std::min(n - 1, x + kSlopeRadius); ++i)
                most = std::max(most, typical[std::size_t(i)]);
            const float bound = std::max(kMaxTexture, kPatternContrast * most);
            for (int j = 0; j < textureRows; ++j)
                for (int c = 0; c < C; ++c) {
                    float& t = texture[(std::size_t(j) * std::size_t(n) + std::size_t(x)) * std::size_t(C) + std::size_t(c)];
                    t = std::clamp(t, -bound, bound);
                }
        }
    }

    // Each row continued: the base moved along the lines (each column's point carried sideways by
    // its movement times the distance, the mapping kept in order so that lines that meet merge),
    // sampled back at the row's columns; the texture repeated.
    std::vector<float> reach(static_cast<std::size_t>(n), 0.f);
    for (int y = edge; y < end; ++y) {
        const float d = float(y - edge) + 0.5f * float(baseRows + 1);
        for (int x = 0; x < n; ++x) {
            reach[std::size_t(x)] = float(x) + slope[std::size_t(x)] * d;
            if (x > 0) reach[std::size_t(x)] = std::max(reach[std::size_t(x)], reach[std::size_t(x - 1)]);
        }
        // The texture: the band next to the edge repeated downward (a line in it keeps its
        // direction, where a reflection would cross it), joined to the edge over the first rows by
        // its reflection there.
        const int i = y - edge;
        const int tiled = textureRows - 1 - i % textureRows;
        const int reflected = std::min(i, textureRows - 1);
        const float join = std::min(1.f, float(i) / float(kJoinRows));
        const float* tex = texture.data() + std::size_t(tiled) * std::size_t(n) * std::size_t(C);
        const float* mirror = texture.data() + std::size_t(reflected) * std::size_t(n) * std::size_t(C);
        int from = 0;
        for (int x = 0; x < n; ++x) {
            // The source point whose carried place is x: between `from` and from + 1.
            while (from + 1 < n && reach[std::size_t(from + 1)] <= float(x)) ++from;
            float source = float(from);
            if (reach[std::size_t(from)] > float(x)) source = 0;  // left of every carried point: the first
            else if (from + 1 < n && reach[std::size_t(from + 1)] > reach[std::size_t(from)])
                source = float(from) + std::min(1.f, (float(x) - reach[std::size_t(from)]) /
                                                         (reach[std::size_t(from + 1)] - reach[std::size_t(from)]));
            const int s0 = std::clamp(static_cast<int>(source), 0, n - 1), s1 = std::min(s0 + 1, n - 1);
            const float f = source - float(s0);
            float* out = at(x, y);
            for (int c = 0; c < C; ++c)
                out[c] = (1 - f) * base[std::size_t(s0 * C + c)] + f * base[std::size_t(s1 * C + c)] +
                         join * tex[std::size_t(x * C + c)] + (1 - join) * mirror[std::size_t(x * C + c)];
        }
    }
}

void ContinueBeyond(TFloatPicture& pic, TRect known, TContinuedSide side) {
    if (known.Width() <= 0 || known.Height() <= 0) return;
    if (side == TContinuedSide::Bottom) {
        ContinueDownward(pic, known.left, known.right, known.top, known.bottom, pic.height);
        return;
    }
    // Beside: the columns turned into rows, counted outward from the known part's far side.
    const bool toLeft = side == TContinuedSide::Left;
    const int top = std::max(0, known.top), bottom = std::min(pic.height, known.bottom);
    const int lines = toLeft ? known.right : pic.width - known.left;  // columns from the far side out
    if (bottom <= top || lines <= known.Width()) return;
    const int C = pic.channels;
    TFloatPicture turned(bottom - top, lines, C);
    auto column = [&](int r) { return toLeft ? known.right - 1 - r : known.left + r; };
    for (int r = 0; r < known.Width(); ++r)
        for (int y = top; y < bottom; ++y) std::copy_n(pic.At(column(r), y), C, turned.At(y - top, r));
    ContinueDownward(turned, 0, turned.width, 0, known.Width(), lines);
    for (int r = known.Width(); r < lines; ++r)
        for (int y = top; y < bottom; ++y) std::copy_n(turned.At(y - top, r), C, pic.At(column(r), y));
}

}  // namespace corvantis
