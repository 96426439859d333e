/*
 * Turns an accepted head into a zoom and a box position, puts them into the workspace, and names
 * what is still amiss with the result. The planning and the warnings change nothing; the applying
 * is the one step that alters the workspace.
 */
#include "core/session/auto_framing.h"

namespace corvantis {

TFraming PlanAutoFrame(const TPhotoWorkspace& workspace, const TAcceptedPhoto& accepted) {
    return FrameHead(workspace.WorkingPhoto()->Size(), accepted.head, workspace.FrameOrigin(),
                     workspace.FrameSize());
}

void ApplyFraming(TPhotoWorkspace& workspace, const TFraming& framing) {
    // The box was planned together with this zoom, so it is placed last, over whatever position
    // the zoom's move leaves.
    workspace.MoveZoomSlider(framing.zoom);
    workspace.PlaceBox(framing.box);
}

std::optional<THead> HeadInCrop(const TPhotoWorkspace& workspace, const TAcceptedPhoto& accepted) {
    const auto& view = workspace.View();
    if (!workspace.WorkingPhoto() || !view || view->IsEmpty() || accepted.faces.empty())
        return std::nullopt;
    return HeadInResult(accepted.head, workspace.WorkingPhoto()->Size(), view->Size(),
                        workspace.BoxPosition(), workspace.FrameOrigin());
}

std::vector<TFramingWarning> FramingWarnings(const TFraming& f, TSize frame) {
    std::vector<TFramingWarning> warnings;
    const double target = kTargetHeadWidth * frame.width / 200.0;
    if (!f.fillsFrame)
        warnings.push_back(TFramingWarning::TooSmallToCover);
    else if (HeadOutOfPlace(f, frame))
        warnings.push_back(TFramingWarning::NearEdge);
    // Size adds at most one warning to the one about place. With a target of 100, a head 105 wide
    // gives none and one 111 wide is large.
    if (f.sizeKeptForCover && f.headWidth > 1.1 * target)
        warnings.push_back(TFramingWarning::LargeKeptForCover);
    else if (f.headWidth < 0.9 * target)
        warnings.push_back(f.zoom == kMaxZoom ? TFramingWarning::SmallAtLargestZoom
                                              : TFramingWarning::SmallerByZoomStep);
    else if (f.headWidth > 1.1 * target)
        warnings.push_back(TFramingWarning::LargerByZoomStep);
    return warnings;
}

}  // namespace corvantis
