/*
 * Computes where the frame and the photo's box sit in the viewport, in whole pixels and without
 * any stored state. The drag functions and the cover test rest on one rule: the box covers the
 * frame while its left and top edges are not past the frame's and its right and bottom edges are
 * not short of them.
 */
#include "core/picture/geometry.h"

#include <algorithm>
#include <cmath>

namespace corvantis {

std::int32_t round_half_even(double value) {
    // Explicit rather than std::nearbyint, which follows whatever rounding mode is in force.
    const double below = std::floor(value);
    const double fraction = value - below;
    // For a negative odd number fmod gives -1, so the test is against 0 and not 1: -2.5 has below
    // -3 and goes up to -2.
    const bool up = fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0);
    return static_cast<std::int32_t>(up ? below + 1.0 : below);
}

TPoint FrameOrigin(TSize viewport, TSize frame) {
    return {round_half_even((viewport.width - frame.width) / 2.0),
            round_half_even((viewport.height - frame.height) / 2.0)};
}

std::int32_t CentredCoordinate(std::int32_t current, std::int32_t box, std::int32_t viewport) {
    return box < viewport ? round_half_even((viewport - box) / 2.0) : current;
}

double ZoomScale(int position) { return position / 20.0 + 1.0; }

TSize ZoomedSize(TSize photo, int position) {
    const double scale = ZoomScale(position);
    return {round_half_even(photo.width * scale), round_half_even(photo.height * scale)};
}

// With the frame at 14 and 280 wide, a box of 400 may have its left edge from -106 to 14; a box of
// 200 gets min 94 and max 14.
TDragLimits DragLimits(TPoint frameOrigin, TSize frame, TSize box) {
    return {frameOrigin.x + frame.width - box.width, frameOrigin.x,
            frameOrigin.y + frame.height - box.height, frameOrigin.y};
}

std::int32_t DragAxis(std::int32_t position, std::int32_t delta, std::int32_t minPosition,
                      std::int32_t maxPosition) {
    // Only the limit in the direction of travel is tested. With a minimum of -106, a step of -20
    // from -100 lands on -120, and the next one returns -106.
    if (delta <= 0) return position > minPosition ? position + delta : minPosition;
    return position < maxPosition ? position + delta : maxPosition;
}

TPoint ClampToDragLimits(TPoint wanted, TPoint frameOrigin, TSize frame, TSize box) {
    const TDragLimits limits = DragLimits(frameOrigin, frame, box);
    // A box narrower than the frame has its limits the wrong way round: it stays inside it.
    auto clamp = [](std::int32_t v, std::int32_t a, std::int32_t b) {
        // std::clamp is undefined when its low bound exceeds the high one, so the limits are
        // sorted first.
        return std::clamp(v, std::min(a, b), std::max(a, b));
    };
    return {clamp(wanted.x, limits.minLeft, limits.maxLeft),
            clamp(wanted.y, limits.minTop, limits.maxTop)};
}

bool BoxCoversFrame(TPoint box, TSize boxSize, TPoint frameOrigin, TSize frame) {
    return box.x <= frameOrigin.x && box.y <= frameOrigin.y &&
           box.x + boxSize.width >= frameOrigin.x + frame.width &&
           box.y + boxSize.height >= frameOrigin.y + frame.height;
}

TPoint CropOffset(TPoint frameOrigin, TPoint boxPosition) {
    return {frameOrigin.x - boxPosition.x, frameOrigin.y - boxPosition.y};
}

}  // namespace corvantis
