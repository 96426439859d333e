#include "core/checks/frame_check.h"

#include <cstdlib>

namespace corvantis {
namespace {

constexpr ColourClass kClasses[] = {ColourClass::B, ColourClass::R, ColourClass::W};

}  // namespace

TFrameVerdict JudgeFrame(TSize size, const std::function<TRgb(TPoint)>& pixelAt) {
    TFrameVerdict verdict;
    const std::vector<TPoint> border = BorderSamplePoints(size);
    const std::vector<TPoint> bottom = BottomSamplePoints(size);
    std::vector<TRgb> colours;
    colours.reserve(border.size());
    for (const TPoint& p : border) colours.push_back(pixelAt(p));

    // The first class that fits every point, as the check tries them; else the one most fit.
    int bestFits = -1;
    for (const ColourClass c : kClasses) {
        int fits = 0;
        for (const TRgb& colour : colours) fits += 1 - PixelMismatch(colour, c);
        if (fits > bestFits) {
            bestFits = fits;
            verdict.borderClass = c;
        }
        if (fits == static_cast<int>(colours.size())) break;
    }
    verdict.borderFits = bestFits;
    verdict.backgroundUniform = bestFits == static_cast<int>(colours.size());
    // A wall a little off a class's colour fits it at some points and not at others; that is
    // still one wall of the wrong colour, not something else in front of it.
    bool oneColour = true;
    for (const TRgb& a : colours)
        for (const TRgb& b : colours)
            oneColour = oneColour && std::abs(a.r - b.r) <= kSameColourSpread &&
                        std::abs(a.g - b.g) <= kSameColourSpread &&
                        std::abs(a.b - b.b) <= kSameColourSpread;
    verdict.otherColourWall = !verdict.backgroundUniform && (bestFits == 0 || oneColour);
    verdict.points.reserve(border.size() + bottom.size());
    for (std::size_t i = 0; i < border.size(); ++i)
        verdict.points.push_back(
            {border[i], false, PixelMismatch(colours[i], verdict.borderClass) == 1});

    // The bottom fails only as a whole: when every one of its points is white.
    bool allWhite = true;
    for (const TPoint& p : bottom) allWhite = allWhite && PixelMismatch(pixelAt(p), ColourClass::W) == 0;
    verdict.bottomWhite = allWhite;
    for (const TPoint& p : bottom) verdict.points.push_back({p, true, allWhite});
    return verdict;
}

TFrameVerdict JudgeResult(const TRgbRaster& result) {
    return JudgeFrame(result.Size(), [&](TPoint p) { return PixelAt(result, p.x, p.y); });
}

TFrameVerdict JudgeFrameNow(const TPhotoWorkspace& workspace) {
    TFrameVerdict verdict = JudgeFrame(
        workspace.ResultSize(), [&](TPoint p) { return workspace.PixelUnderFrame(p); });
    verdict.frameCovered = workspace.FrameCovered();
    return verdict;
}

TFrameVerdict JudgeWorkspaceResult(const TPhotoWorkspace& workspace) {
    TFrameVerdict verdict = JudgeResult(*workspace.Result());
    verdict.frameCovered = workspace.ResultCoversFrame();
    return verdict;
}

bool TFrameVerdict::Passes() const { return SaveVerdict(*this) == TSaveVerdict::Passes; }

TSaveVerdict SaveVerdict(const TFrameVerdict& verdict) {
    if (!verdict.backgroundUniform) return TSaveVerdict::BadBackground;
    // White the crop took from around the photo is a white border, wherever it lies.
    if (verdict.bottomWhite || !verdict.frameCovered) return TSaveVerdict::WhiteBorder;
    return TSaveVerdict::Passes;
}

bool BackgroundIsUniform(const TRgbRaster& result) { return JudgeResult(result).backgroundUniform; }

bool BottomRowAllWhite(const TRgbRaster& result) { return JudgeResult(result).bottomWhite; }

TFramePlace PlaceOf(TPoint point, TSize size) {
    const bool top = point.y < size.height / 10;
    if (point.x < size.width / 10) return top ? TFramePlace::TopLeft : TFramePlace::LeftSide;
    if (point.x >= size.width - size.width / 10)
        return top ? TFramePlace::TopRight : TFramePlace::RightSide;
    if (point.x < size.width * 35 / 100) return TFramePlace::TopLeftPart;
    if (point.x > size.width * 65 / 100) return TFramePlace::TopRightPart;
    return TFramePlace::TopMiddle;
}

}  // namespace corvantis
