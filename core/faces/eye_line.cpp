#include "core/faces/eye_line.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace corvantis {
namespace {

double Angle(TPointF left, TPointF right) {
    return std::atan2(right.y - left.y, right.x - left.x) * 180.0 / std::numbers::pi;
}

// Luma of the pixel nearest (x, y), the picture's edge repeated beyond it.
double LumaAt(const TRgbRaster& photo, int x, int y) {
    const std::uint8_t* p =
        photo.Row(std::clamp(y, 0, photo.Height() - 1)) + 3 * std::clamp(x, 0, photo.Width() - 1);
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
}

}  // namespace

TPointF FindPupil(const TRgbRaster& photo, TPointF centre, double boxWidth) {
    if (photo.IsEmpty() || boxWidth <= 0) return centre;
    // The box's middle, where the pupil sits: the brow above and the lid's shadow below are
    // mostly outside it. Sampled on a grid of about 24 x 20 points, each the mean of a small
    // square, so that one dark pixel (an eyelash, noise) is not taken for the pupil.
    const int step = std::max(1, static_cast<int>(boxWidth / 40));
    const int radius = std::max(1, static_cast<int>(std::lround(boxWidth / 16)));
    const int spacing = std::max(1, radius / 2);
    const int left = static_cast<int>(centre.x - 0.3 * boxWidth);
    const int right = static_cast<int>(centre.x + 0.3 * boxWidth);
    const int top = static_cast<int>(centre.y - 0.25 * boxWidth);
    const int bottom = static_cast<int>(centre.y + 0.25 * boxWidth);
    std::vector<std::pair<double, TPointF>> samples;
    for (int y = top; y <= bottom; y += step)
        for (int x = left; x <= right; x += step) {
            double sum = 0;
            int n = 0;
            for (int dy = -radius; dy <= radius; dy += spacing)
                for (int dx = -radius; dx <= radius; dx += spacing, ++n)
                    sum += LumaAt(photo, x + dx, y + dy);
            samples.push_back({sum / n, {static_cast<double>(x), static_cast<double>(y)}});
        }
    // The darkest twentieth of the points: the pupil and the iris around it.
    const std::size_t darkest = std::max<std::size_t>(1, samples.size() / 20);
    std::partial_sort(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(darkest),
                      samples.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
    TPointF sum;
    for (std::size_t i = 0; i < darkest; ++i) {
        sum.x += samples[i].second.x;
        sum.y += samples[i].second.y;
    }
    return {sum.x / static_cast<double>(darkest), sum.y / static_cast<double>(darkest)};
}

TEyeLine MeasureEyeLine(const TRgbRaster& photo, const TEyes& eyes) {
    TEyeLine line;
    line.fromBoxes = Angle(eyes.left, eyes.right);
    line.fromPupils = Angle(FindPupil(photo, eyes.left, eyes.leftWidth),
                            FindPupil(photo, eyes.right, eyes.rightWidth));
    const double wider = std::max(eyes.leftWidth, eyes.rightWidth);
    const double narrower = std::min(eyes.leftWidth, eyes.rightWidth);
    line.boxesAlike = narrower > 0 && wider <= kMaxEyeBoxRatio * narrower;
    return line;
}

}  // namespace corvantis
