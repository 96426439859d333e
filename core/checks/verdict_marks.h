// The live marks on a picture: the sample points a verdict judged, drawn onto a picture of the
// judged result (the result itself, or a copy shrunk for a report) as the window marks them over
// the frame, so a refusal that names places of the frame can show them.
#pragma once

#include "core/checks/frame_check.h"
#include "core/picture/raster.h"

namespace corvantis {

// The window's marks: squares of this side, red where a point fails, green where it passes.
inline constexpr int kMarkSide = 3;
inline constexpr TRgb kFailingMark{255, 0, 0};
inline constexpr TRgb kPassingMark{0, 128, 0};

// Where a point of a result of resultSize lies in a picture of it of another size (the pixel
// whose middle is nearest the point's middle).
TPoint MarkCentre(TPoint point, TSize resultSize, TSize pictureSize);

// Draws every point of the verdict (made for a result of resultSize) onto picture, a picture of
// that result at any size; a square at the edge is cut there.
void DrawVerdictMarks(TRgbRaster& picture, const TFrameVerdict& verdict, TSize resultSize);

}  // namespace corvantis
