// Judging the frame live: what the save checks would say of a crop made now, point by point, so
// the window can mark the points that would fail and say why in words.
#pragma once

#include <functional>
#include <vector>

#include "core/checks/checks.h"
#include "core/picture/raster.h"
#include "core/framing/workspace.h"

namespace corvantis {

struct TSampleVerdict {
    TPoint point;         // in the result (frame) coordinates
    bool bottom = false;  // one of the bottom points, else a border point
    bool fails = false;
};

struct TFrameVerdict {
    // The nine border points, then the five bottom points, in the checks' order.
    std::vector<TSampleVerdict> points;
    // The class the border is judged by: the one all nine fit, else the one most of them fit
    // (ties in the checks' order: blue, red, white).
    ColourClass borderClass = ColourClass::B;
    int borderFits = 0;            // how many of the nine fit it
    bool backgroundUniform = false;  // exactly BackgroundIsUniform
    bool bottomWhite = false;        // exactly BottomRowAllWhite
    bool frameCovered = true;        // every pixel comes from the photo, none from around it
    // The background fails as a whole: the nine border points are one colour (within
    // kSameColourSpread in every channel) that no class takes, or none fits any class.
    bool otherColourWall = false;
    bool Passes() const;
};

// What the save's checks make of a crop: it passes, or it is refused for its background, or for
// the white it took from around the photo (a white bottom, a frame the photo did not cover).
enum class TSaveVerdict { Passes, BadBackground, WhiteBorder };

// The one rule the save applies and the live marks show: the background first, then the white.
TSaveVerdict SaveVerdict(const TFrameVerdict& verdict);

inline constexpr int kSameColourSpread = 40;

// The verdict for a result of this size whose pixels pixelAt gives.
TFrameVerdict JudgeFrame(TSize size, const std::function<TRgb(TPoint)>& pixelAt);
TFrameVerdict JudgeResult(const TRgbRaster& result);
// What a crop made now would be judged, and what the workspace's result is judged.
TFrameVerdict JudgeFrameNow(const TPhotoWorkspace& workspace);
TFrameVerdict JudgeWorkspaceResult(const TPhotoWorkspace& workspace);

// Of a result: whether every border point fits one class, tried as B, then R, then W; whether
// every bottom point is white (the photo does not reach the bottom of the frame).
bool BackgroundIsUniform(const TRgbRaster& result);
bool BottomRowAllWhite(const TRgbRaster& result);

// Where a border point lies, as a place of the frame (the words are made in core/session/words).
enum class TFramePlace {
    TopLeft,
    LeftSide,
    TopRight,
    RightSide,
    TopLeftPart,
    TopRightPart,
    TopMiddle,
};
TFramePlace PlaceOf(TPoint point, TSize size);

}  // namespace corvantis
