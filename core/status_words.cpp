/*
 * Builds the status line's texts from verdicts, framings and face measures. The notices take the
 * front hint of a list ordered by importance and join it to fixed wording, so at most one hint
 * shows at a time. EveryStatusText repeats those same joins over made-up verdicts, hints and
 * framings, so a changed separator or prefix in a notice has to be changed there as well.
 */
#include "status_words.h"

#include "auto_framing.h"
#include "checks.h"

namespace corvantis {

std::vector<THint> HintsForFraming(const TFaceMeasures& face, const TFraming& framing,
                                   TSize frame) {
    // The last argument is true when the head is not out of place; CropNotice, which has no
    // framing to measure, passes true outright.
    return PhotoHints(face, framing.zoom, framing.fillsFrame, !HeadOutOfPlace(framing, frame));
}

std::string OpeningNotice(const TFaceMeasures& face, const TFraming& planned, TSize frame) {
    const std::vector<THint> hints = HintsForFraming(face, planned, frame);
    // Without a hint the result is empty, with no prefix left standing alone.
    return hints.empty() ? std::string() : "提示：" + HintText(hints.front(), face);
}

std::string CropNotice(const TFrameVerdict& verdict, TSize size,
                       const std::optional<TFaceMeasures>& face, int zoom) {
    std::string text = DescribeVerdict(verdict, size);
    if (face) {
        const std::vector<THint> hints = PhotoHints(*face, zoom, verdict.frameCovered, true);
        if (!hints.empty()) text += "；" + HintText(hints.front(), *face);
    }
    return text;
}

std::vector<std::string> EveryStatusText(TSize size) {
    std::vector<std::string> texts;
    // Every verdict: each class passing, and every set of border points failing.
    std::vector<std::string> verdicts;
    const std::vector<TPoint> border = BorderSamplePoints(size);
    const std::vector<TPoint> bottom = BottomSamplePoints(size);
    // Each bit of failing stands for one border point: 5, binary 101, fails points 0 and 2. The
    // work doubles with every added point, and the shift needs fewer points than unsigned has
    // bits.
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
            // borderClass still holds W from the loop's last turn, for this verdict and the
            // uncovered one after it.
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
                        // Widths are given for a frame 200 wide and scaled to the real one: 120 in
                        // a frame of 600 becomes 360.
                        f.headWidth = width * size.width / 200.0;
                        f.zoom = zoom;
                        texts.push_back(AutoFrameNotice(f, size));
                    }
    return texts;
}

}  // namespace corvantis
