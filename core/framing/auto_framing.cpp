/*
 * Turns the head found in an accepted photo into a zoom and box position, and puts the outcome
 * into words. PlanAutoFrame only reads the workspace, ApplyFraming changes it, and AutoFrame runs
 * one after the other and returns the plan. That plan is what the text functions judge, while
 * HeadInCrop measures from the workspace as it stands now.
 */
#include "core/framing/auto_framing.h"

namespace corvantis {

TFraming PlanAutoFrame(const TPhotoWorkspace& workspace, const TAcceptedPhoto& accepted) {
    return FrameHead(workspace.WorkingPhoto()->Size(), accepted.head, workspace.FrameOrigin(),
                     workspace.FrameSize());
}

void ApplyFraming(TPhotoWorkspace& workspace, const TFraming& framing) {
    // The zoom goes first: changing it recentres the box and alters its size, which would undo the
    // placement and change the limits PlaceBox clamps to.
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

TFraming AutoFrame(TPhotoWorkspace& workspace, const TAcceptedPhoto& accepted) {
    const TFraming framing = PlanAutoFrame(workspace, accepted);
    ApplyFraming(workspace, framing);
    return framing;
}

std::string AutoFrameNotice(const TFraming& f, TSize frame) {
    return AutoFrameWarnings(f, frame) + "已自动对齐头像；可用滑块和鼠标微调。";
}

std::string AutoFrameWarnings(const TFraming& f, TSize frame) {
    std::string text;
    // The target scales with the frame: a frame 400 wide doubles the target of one 200 wide.
    // Widths within 10% of it bring no size warning.
    const double target = kTargetHeadWidth * frame.width / 200.0;
    if (!f.fillsFrame)
        text += "照片太小，放到最大也盖不满裁剪框，请换一张更大的照片。";
    else if (HeadOutOfPlace(f, frame))
        text += "头像太靠近照片边缘，无法完全按要求放置。";
    // Tested before the general case below, which would otherwise blame the zoom steps for a head
    // kept large to cover the frame. This chain is separate from the one above, so a text can hold
    // one warning from each.
    if (f.sizeKeptForCover && f.headWidth > 1.1 * target)
        text += "照片中的头像较大，为盖满裁剪框不能再缩小。";
    else if (f.headWidth < 0.9 * target)
        text += f.zoom == kMaxZoom ? "照片中的头像太小，已放到最大仍偏小。"
                                   : "受缩放档位所限，头像比要求的小一些。";
    else if (f.headWidth > 1.1 * target)
        text += "受缩放档位所限，头像比要求的大一些。";
    return text;
}

}  // namespace corvantis
