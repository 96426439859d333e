#include "core/checks/frame_check.h"

#include <algorithm>
#include <cstdlib>

namespace corvantis {
namespace {

constexpr ColourClass kClasses[] = {ColourClass::B, ColourClass::R, ColourClass::W};

const char* ClassName(ColourClass c) {
    switch (c) {
        case ColourClass::B: return "蓝色";
        case ColourClass::R: return "红色";
        case ColourClass::W: return "白色";
    }
    return "";
}

// "A", "A和B", "A、B和C".
std::string JoinNames(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? "和" : "、";
        text += names[i];
    }
    return text;
}

}  // namespace

TFrameVerdict JudgeFrame(TSize size, const std::function<TRgb(TPoint)>& pixelAt) {
    TFrameVerdict verdict;
    const std::vector<TPoint> border = BorderSamplePoints(size);
    const std::vector<TPoint> bottom = BottomSamplePoints(size);
    std::vector<TRgb> colours;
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

std::string PlaceName(TPoint point, TSize size) {
    const bool top = point.y < size.height / 10;
    if (point.x < size.width / 10) return top ? "左上角" : "左侧上部";
    if (point.x >= size.width - size.width / 10) return top ? "右上角" : "右侧上部";
    if (point.x < size.width * 35 / 100) return "上边左侧";
    if (point.x > size.width * 65 / 100) return "上边右侧";
    return "上边中间";
}

std::string DescribeVerdict(const TFrameVerdict& verdict, TSize size) {
    if (!verdict.backgroundUniform) {
        if (verdict.otherColourWall || verdict.borderFits == 0)
            return "背景不是蓝、红或白色单色，不能保存";
        std::vector<std::string> names;
        for (const TSampleVerdict& p : verdict.points) {
            if (p.bottom || !p.fails) continue;
            const std::string name = PlaceName(p.point, size);
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
        return JoinNames(names) + "不是同一种背景色";
    }
    if (verdict.bottomWhite) return "框的底部是白色：照片太小或没有盖满框的下部";
    if (!verdict.frameCovered) return "照片没有盖满裁剪框，有白色边框，不能保存";
    return std::string("背景：") + ClassName(verdict.borderClass) + "，可以裁剪保存";
}

}  // namespace corvantis
