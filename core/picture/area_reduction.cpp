/*
 * Resamples pictures and masks one axis at a time: the weights are worked out once per axis, then
 * source rows are reduced along x and added, times their y weight, into the float sums of a
 * destination row. The picture and mask versions share one template and differ in the channel
 * count and in the callbacks that fetch a source row and store a finished one. Emptiness has to be
 * ruled out before the weights are made, because that step divides by the destination length and
 * clamps to the last source index. The closing functions choose the scale and whole-pixel size of
 * a reduced photo.
 */
#include "core/picture/area_reduction.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvantis {
namespace {

// For each destination index, the source indices it covers and their weights (summing to 1).
struct TWeights {
    std::vector<std::int32_t> first;   // per destination index
    std::vector<std::int32_t> count;   // per destination index
    // All runs lie one after another in the single weight vector, so a run is found by its offset
    // and its count together.
    std::vector<std::int32_t> offset;  // into weight, per destination index
    std::vector<float> weight;
};

// Both lengths must be at least 1. Reducing 5 source pixels to 2 gives a step of 2.5: index 0
// spans 0 to 2.5 and overlaps pixels 0, 1 and 2 by 1, 1 and 0.5, stored as 0.4, 0.4 and 0.2; index
// 1 starts again at pixel 2 with 0.2, 0.4 and 0.4.
TWeights MakeWeights(double start, double length, std::int32_t sourceLength,
                     std::int32_t destinationLength) {
    TWeights w;
    w.first.resize(std::size_t(destinationLength));
    w.count.resize(std::size_t(destinationLength));
    w.offset.resize(std::size_t(destinationLength));
    const double step = length / destinationLength;
    for (std::int32_t i = 0; i < destinationLength; ++i) {
        const double a = start + i * step, b = start + (i + 1) * step;
        std::int32_t j0 = std::clamp(static_cast<std::int32_t>(std::floor(a)), 0, sourceLength - 1);
        // The edge b is exclusive, hence the minus 1: a span ending at exactly 3 stops at pixel 2.
        // The lower bound j0 keeps at least one pixel in the run.
        std::int32_t j1 = std::clamp(static_cast<std::int32_t>(std::ceil(b)) - 1, j0, sourceLength - 1);
        w.first[std::size_t(i)] = j0;
        w.offset[std::size_t(i)] = static_cast<std::int32_t>(w.weight.size());
        double total = 0;
        const std::size_t begin = w.weight.size();
        for (std::int32_t j = j0; j <= j1; ++j) {
            const double overlap = std::min(b, j + 1.0) - std::max(a, double(j));
            w.weight.push_back(static_cast<float>(std::max(overlap, 0.0)));
            total += std::max(overlap, 0.0);
        }
        if (total <= 0) {  // rounding at the very edge: the nearest pixel alone
            w.weight.resize(begin);
            w.weight.push_back(1.0f);
            // The count below comes from j1, so it has to shrink together with the weights.
            j1 = j0;
            total = 1;
        }
        for (std::size_t k = begin; k < w.weight.size(); ++k)
            w.weight[k] = static_cast<float>(w.weight[k] / total);
        w.count[std::size_t(i)] = j1 - j0 + 1;
    }
    return w;
}

// Resamples `channels`-channel rows: row(y) gives source row y, write(y, sums) takes the finished
// destination row as floats.
template <int channels, class Row, class Write>
void Resample(const TAreaF& area, TSize sourceSize, TSize size, Row row, Write write) {
    const TWeights wx = MakeWeights(area.left, area.width, sourceSize.width, size.width);
    const TWeights wy = MakeWeights(area.top, area.height, sourceSize.height, size.height);
    const std::size_t n = std::size_t(size.width) * channels;
    // The last two source rows reduced along x, by source row index.
    std::vector<float> cache[2] = {std::vector<float>(n), std::vector<float>(n)};
    std::int32_t cached[2] = {-1, -1};
    std::vector<float> sum(n);
    auto reduced = [&](std::int32_t y) -> const std::vector<float>& {
        for (int c = 0; c < 2; ++c)
            if (cached[c] == y) return cache[c];
        // Source rows are asked for in ascending order, so the lower index is the one no longer
        // needed, and -1 marks a slot not yet filled. When 5 rows become 2, source row 2 ends the
        // first destination row and begins the second, yet is reduced only once.
        const int slot = cached[0] < cached[1] ? 0 : 1;  // the older one
        cached[slot] = y;
        const auto* src = row(y);
        float* out = cache[slot].data();
        for (std::int32_t i = 0; i < size.width; ++i) {
            const float* w = wx.weight.data() + wx.offset[std::size_t(i)];
            const auto* p = src + std::size_t(wx.first[std::size_t(i)]) * channels;
            float acc[channels] = {};
            for (std::int32_t k = 0; k < wx.count[std::size_t(i)]; ++k, p += channels)
                for (int c = 0; c < channels; ++c) acc[c] += w[k] * p[c];
            for (int c = 0; c < channels; ++c) out[std::size_t(i) * channels + std::size_t(c)] = acc[c];
        }
        return cache[slot];
    };
    for (std::int32_t y = 0; y < size.height; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const float* w = wy.weight.data() + wy.offset[std::size_t(y)];
        for (std::int32_t k = 0; k < wy.count[std::size_t(y)]; ++k) {
            const std::vector<float>& r = reduced(wy.first[std::size_t(y)] + k);
            const float wk = w[k];
            for (std::size_t i = 0; i < n; ++i) sum[i] += wk * r[i];
        }
        // The same sum buffer serves the next row, so write must use it up before returning.
        write(y, sum);
    }
}

// Adding 0.5 before the truncating cast rounds to nearest: 127.5 becomes 128.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

TAreaF Clip(const TAreaF& a, TSize s) {
    const double l = std::max(a.left, 0.0), t = std::max(a.top, 0.0);
    const double r = std::min(a.Right(), double(s.width)), b = std::min(a.Bottom(), double(s.height));
    return {l, t, std::max(r - l, 0.0), std::max(b - t, 0.0)};
}

}  // namespace

TRgbRaster ResampleByArea(const TRgbRaster& source, const TAreaF& wanted, TSize size) {
    // Clipping shrinks the area but not the size: 30 pixels wanted from -10 become 20 pixels from
    // 0, still spread over the full requested width.
    const TAreaF area = Clip(wanted, source.Size());
    if (source.IsEmpty() || area.width <= 0 || area.height <= 0 || size.width <= 0 || size.height <= 0)
        return {};
    // Uninitialised memory is enough because each destination row is written in full below.
    TRgbRaster out = TRgbRaster::MakeUninitialised(size.width, size.height);
    Resample<3>(area, source.Size(), size, [&](std::int32_t y) { return source.Row(y); },
                [&](std::int32_t y, const std::vector<float>& sums) {
                    std::uint8_t* d = out.Row(y);
                    for (std::size_t i = 0; i < sums.size(); ++i) d[i] = ToByte(sums[i]);
                });
    return out;
}

TRgbRaster ResampleByArea(const TRgbRaster& source, TSize size) {
    return ResampleByArea(source, {0, 0, double(source.Width()), double(source.Height())}, size);
}

TMask ResampleMaskByArea(const TMask& source, TSize size) {
    if (source.Empty() || size.width <= 0 || size.height <= 0) return {};
    TMask out(size.width, size.height);
    Resample<1>({0, 0, double(source.width), double(source.height)}, {source.width, source.height},
                size,
                [&](std::int32_t y) { return source.alpha.data() + std::size_t(y) * std::size_t(source.width); },
                [&](std::int32_t y, const std::vector<float>& sums) {
                    std::uint8_t* d = out.alpha.data() + std::size_t(y) * std::size_t(size.width);
                    for (std::size_t i = 0; i < sums.size(); ++i) d[i] = ToByte(sums[i]);
                });
    return out;
}

double WorkingScale(double headWidth, double targetWidth) {
    // The negated comparisons also send a NaN width to 1.0. A head of 300 pixels with a target of
    // 120 gives 0.4.
    if (!(headWidth > targetWidth) || !(targetWidth > 0)) return 1.0;
    return targetWidth / headWidth;
}

TSize ScaledSize(TSize photo, double scale) {
    return {std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(photo.width * scale))),
            std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(photo.height * scale)))};
}

}  // namespace corvantis
