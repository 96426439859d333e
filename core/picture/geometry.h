// Plain-value geometry of the framing workspace: rounding, centring, drag limits, crop offsets.
#pragma once

#include <cstdint>

#include "core/picture/raster.h"

namespace corvantis {

// Nearest integer, ties to the even neighbour: 14.5 -> 14, 15.5 -> 16, -2.5 -> -2.
std::int32_t round_half_even(double value);

// Top-left of a frame centred in the viewport; halves round to even, so 309 - 280 gives 14.
TPoint FrameOrigin(TSize viewport, TSize frame);

// Centred coordinate for a box smaller than the viewport; a box at least as large keeps current.
std::int32_t CentredCoordinate(std::int32_t current, std::int32_t box, std::int32_t viewport);

// Zoom scale position / 20 + 1: 0 at -20 (empty view), 1 at 0, 2 at +20.
// The zoom slider's positions.
inline constexpr int kMinZoom = -20;
inline constexpr int kMaxZoom = 20;

double ZoomScale(int position);

// Photo size scaled by the zoom, rounded half to even; -20 gives 0 x 0.
TSize ZoomedSize(TSize photo, int position);

// Positions a box may take without uncovering the frame; min exceeds max for a box narrower
// (or lower) than the frame.
struct TDragLimits {
    std::int32_t minLeft = 0;
    std::int32_t maxLeft = 0;
    std::int32_t minTop = 0;
    std::int32_t maxTop = 0;
};
TDragLimits DragLimits(TPoint frameOrigin, TSize frame, TSize box);

// One axis of a drag step, tested against the position before the move: a step may overshoot
// a limit by its own length; the next step (or delta 0 past the min) snaps onto the limit.
std::int32_t DragAxis(std::int32_t position, std::int32_t delta, std::int32_t minPosition,
                      std::int32_t maxPosition);

// The box position within the drag limits nearest to `wanted`; for a box narrower (or lower)
// than the frame, within the frame.
TPoint ClampToDragLimits(TPoint wanted, TPoint frameOrigin, TSize frame, TSize box);

// Whether a box at this position covers the whole frame.
bool BoxCoversFrame(TPoint box, TSize boxSize, TPoint frameOrigin, TSize frame);

// Position of the frame's top-left corner inside the box; negative where the frame starts
// left of or above the box.
TPoint CropOffset(TPoint frameOrigin, TPoint boxPosition);

}  // namespace corvantis
