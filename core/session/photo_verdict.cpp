#include "core/session/photo_verdict.h"

#include <algorithm>

namespace corvantis {

TTier HintTier(THint hint) {
    switch (hint) {
        // What the service or a person checking it refuses, and no step here mends.
        case THint::SeveralFaces:
        case THint::HeadTooWide:
        case THint::Enlarged:
        case THint::FrameNotCovered:
        case THint::Tilted:
        case THint::Blurred:
        case THint::NoPerson:
        case THint::CrownCut:
        case THint::HeadCutLeft:
        case THint::HeadCutRight:
        case THint::SecondPersonKept: return TTier::NewPhoto;
        // What may pass, but a person should look at first.
        case THint::WallColour:
        case THint::CrownNearTop:
        case THint::HeadTooNarrow:
        case THint::NearEdge:
        case THint::UnevenLight:
        case THint::TooDark:
        case THint::TooBright:
        case THint::SecondPersonRemoved:
        case THint::ObjectKept:
        case THint::RowsInvented:
        case THint::EdgeUncertain:
        case THint::ColourfulWall:
        case THint::ClothesNearColour:
        case THint::WallNotPlain:
        // Dark glasses are refused, but a face whose eyes the cascade missed may be fine.
        case THint::NoEyes: return TTier::Look;
    }
    return TTier::Look;
}

TTier WarningTier(TFramingWarning warning) {
    switch (warning) {
        case TFramingWarning::TooSmallToCover: return TTier::NewPhoto;
        case TFramingWarning::NoSavablePlacement: return TTier::Look;
        // Where 自动对齐 fell short of the ideal within the format's limits: notes only.
        case TFramingWarning::NearEdge:
        case TFramingWarning::LargeKeptForCover:
        case TFramingWarning::SmallAtLargestZoom:
        case TFramingWarning::SmallerByZoomStep:
        case TFramingWarning::LargerByZoomStep: return TTier::Ready;
    }
    return TTier::Look;
}

TVerdict JudgeResult(const std::vector<TFramingWarning>& warnings, const std::vector<THint>& hints) {
    TVerdict verdict;
    for (const THint h : hints) verdict.tier = std::max(verdict.tier, HintTier(h));
    for (const TFramingWarning w : warnings) verdict.tier = std::max(verdict.tier, WarningTier(w));
    if (verdict.tier == TTier::Ready) return verdict;
    // The hints come most important first: the first of the tier's are the ones to name.
    for (const THint h : hints)
        if (HintTier(h) == verdict.tier && verdict.findings.size() < kVerdictFindings &&
            std::find(verdict.findings.begin(), verdict.findings.end(), h) == verdict.findings.end())
            verdict.findings.push_back(h);
    if (verdict.findings.empty())
        for (const TFramingWarning w : warnings)
            if (WarningTier(w) == verdict.tier && verdict.warnings.size() < kVerdictFindings)
                verdict.warnings.push_back(w);
    return verdict;
}

}  // namespace corvantis
