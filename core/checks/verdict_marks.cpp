/*
 * Turns a verdict's sample points into coloured squares on a picture of the judged result, scaling
 * each point from result size to picture size first.
 */
#include "core/checks/verdict_marks.h"

#include <algorithm>
#include <cmath>

namespace corvantis {

TPoint MarkCentre(TPoint point, TSize resultSize, TSize pictureSize) {
    auto scaled = [](std::int32_t at, std::int32_t from, std::int32_t to) {
        if (from <= 0) return at;
        // The pixel's middle is scaled, not its corner: point 10 of 400 shown at 100 gives 10.5 *
        // 100 / 400 = 2.625, so pixel 2.
        const double middle = (at + 0.5) * to / from;
        return std::clamp(static_cast<std::int32_t>(std::floor(middle)), 0, std::max(0, to - 1));
    };
    return {scaled(point.x, resultSize.width, pictureSize.width),
            scaled(point.y, resultSize.height, pictureSize.height)};
}

void DrawVerdictMarks(TRgbRaster& picture, const TFrameVerdict& verdict, TSize resultSize) {
    if (picture.IsEmpty()) return;
    const int before = (kMarkSide - 1) / 2;
    for (const TSampleVerdict& p : verdict.points) {
        const TPoint c = MarkCentre(p.point, resultSize, picture.Size());
        const TRgb colour = p.fails ? kFailingMark : kPassingMark;
        // A mark centred at 0 would span -1 to 1; the bounds leave 0 and 1.
        for (int y = std::max(0, c.y - before);
             y < std::min(picture.Height(), c.y - before + kMarkSide); ++y)
            for (int x = std::max(0, c.x - before);
                 x < std::min(picture.Width(), c.x - before + kMarkSide); ++x)
                picture.SetPixel(x, y, colour);
    }
}

}  // namespace corvantis
