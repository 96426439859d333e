#include "core/checks/status_words.h"

#include <algorithm>
#include <utility>

#include "core/checks/checks.h"
#include "core/framing/auto_framing.h"

namespace corvantis {
namespace {

// Whether DescribeVerdict's words are that white lies in the frame (a frame the photo does not
// cover, or a white bottom).
bool VerdictNamesWhite(const TFrameVerdict& verdict) {
    return verdict.backgroundUniform && (verdict.bottomWhite || !verdict.frameCovered);
}

}  // namespace

std::vector<THint> HintsForFraming(const TFaceMeasures& face, const TFraming& framing,
                                   TSize frame) {
    return PhotoHints(face, framing.zoom, framing.fillsFrame, !HeadOutOfPlace(framing, frame));
}

std::string OpeningNotice(const TFaceMeasures& face, const TFraming& planned, TSize frame) {
    const std::vector<THint> hints = HintsForFraming(face, planned, frame);
    return hints.empty() ? std::string() : "提示：" + HintText(hints.front(), face);
}

std::vector<THint> CropHints(const TFrameVerdict& verdict, const std::optional<TFaceMeasures>& face,
                             int zoom, const std::optional<THead>& headInResult) {
    std::vector<THint> hints;
    if (verdict.otherColourWall) hints.push_back(THint::WallColour);
    if (!face) return hints;
    std::vector<THint> photo = PhotoHints(*face, zoom, verdict.frameCovered, true);
    // Another person matters more than where the head sits.
    if (const auto several = std::find(photo.begin(), photo.end(), THint::SeveralFaces);
        several != photo.end()) {
        hints.push_back(THint::SeveralFaces);
        photo.erase(several);
    }
    if (headInResult)
        for (const THint h : HeadHints(*headInResult)) hints.push_back(h);
    hints.insert(hints.end(), photo.begin(), photo.end());
    return hints;
}

std::string CropNotice(const TFrameVerdict& verdict, TSize size,
                       const std::optional<TFaceMeasures>& face, int zoom,
                       const std::optional<THead>& headInResult) {
    std::string text = DescribeVerdict(verdict, size);
    std::vector<THint> hints = CropHints(verdict, face, zoom, headInResult);
    // Words that already say the photo leaves white in the frame are not followed by the hint
    // that says it again.
    if (VerdictNamesWhite(verdict)) std::erase(hints, THint::FrameNotCovered);
    if (!hints.empty()) text += "；" + HintText(hints.front(), face.value_or(TFaceMeasures{}));
    return text;
}

std::string SavedNotice(const TSaveReport& report) {
    if (report.result != TSaveResult::Saved) return {};
    // Tenths of a kilobyte of 1024 bytes, rounded: the service's limit of 30720 bytes is 30 KB.
    const std::uintmax_t tenths = (report.bytes * 10 + 512) / 1024;
    return "已保存：" + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) +
           " KB，JPEG 质量 " + std::to_string(report.quality);
}

std::vector<std::string> EveryStatusText(TSize size) {
    std::vector<std::string> texts;
    // Every verdict: each class passing, and every set of border points failing.
    std::vector<std::string> verdicts;
    const std::vector<TPoint> border = BorderSamplePoints(size);
    const std::vector<TPoint> bottom = BottomSamplePoints(size);
    for (unsigned failing = 0; failing < (1u << border.size()); ++failing) {
        TFrameVerdict v;
        int fails = 0;
        for (std::size_t i = 0; i < border.size(); ++i) {
            const bool f = (failing >> i) & 1u;
            fails += f;
            v.points.push_back({border[i], false, f});
        }
        for (const TPoint& p : bottom) v.points.push_back({p, true, false});
        v.borderFits = static_cast<int>(border.size()) - fails;
        v.backgroundUniform = fails == 0;
        if (fails == 0) {
            for (const ColourClass c : {ColourClass::B, ColourClass::R, ColourClass::W}) {
                v.borderClass = c;
                verdicts.push_back(DescribeVerdict(v, size));
            }
            v.bottomWhite = true;
            verdicts.push_back(DescribeVerdict(v, size));
            v.bottomWhite = false;
            v.frameCovered = false;
            verdicts.push_back(DescribeVerdict(v, size));
        } else {
            verdicts.push_back(DescribeVerdict(v, size));
        }
    }
    // Every hint, with the widest numbers it can hold.
    TFaceMeasures face;
    face.tiltDegrees = 45;
    std::vector<std::string> hints;
    for (const THint h : AllHints()) hints.push_back(HintText(h, face));
    for (const std::string& v : verdicts) {
        texts.push_back(v);
        for (const std::string& h : hints) texts.push_back(v + "；" + h);
    }
    for (const std::string& h : hints) texts.push_back("提示：" + h);
    // After a save: the largest file a save writes, and one over the limit at quality 2.
    for (const auto& [bytes, quality] : {std::pair<std::uintmax_t, int>{30729, 100}, {204800, 2}}) {
        TSaveReport saved(TSaveResult::Saved);
        saved.bytes = bytes;
        saved.quality = quality;
        texts.push_back(SavedNotice(saved));
    }
    // Every notice of 自动对齐.
    for (int covers = 0; covers < 2; ++covers)
        for (int placed = 0; placed < 2; ++placed)
            for (int kept = 0; kept < 2; ++kept)
                for (const double width : {60.0, 120.0, 200.0})
                    for (const int zoom : {0, kMaxZoom}) {
                        TFraming f;
                        f.fillsFrame = covers;
                        f.placedExactly = placed;
                        f.headTop = placed ? kTargetHeadTop : 0;
                        f.headCentreX = size.width / 2.0;
                        f.sizeKeptForCover = kept;
                        f.headWidth = width * size.width / 200.0;
                        f.zoom = zoom;
                        texts.push_back(AutoFrameNotice(f, size));
                    }
    return texts;
}

}  // namespace corvantis
