/*
 * Composes the words shown after a crop: CropHints ranks what may still be wrong, and CropNotice
 * puts the first of these after the verdict's own words. Both judge the workspace as it stands at
 * the call.
 */
#include "crop_notice.h"

#include <algorithm>

#include "frame_check.h"

namespace corvantis {

std::vector<THint> CropHints(const TPhotoWorkspace& workspace, const TAcceptedPhoto& accepted,
                             const std::optional<TFaceMeasures>& face) {
    std::vector<THint> hints;
    if (JudgeWorkspaceResult(workspace).otherColourWall) hints.push_back(THint::WallColour);
    // Without measures the wall colour is the only hint possible, so CropNotice's default
    // TFaceMeasures is used for that hint at most.
    if (!face) return hints;
    std::vector<THint> photo =
        PhotoHints(*face, workspace.ZoomPosition(), workspace.FrameCovered(), true);
    // Another person matters more than where the head sits.
    if (const auto several = std::find(photo.begin(), photo.end(), THint::SeveralFaces);
        several != photo.end()) {
        hints.push_back(THint::SeveralFaces);
        // Erased here because the rest of photo is appended below, which would list it twice.
        photo.erase(several);
    }
    const auto& view = workspace.View();
    if (workspace.WorkingPhoto() && view && !view->IsEmpty() && !accepted.faces.empty()) {
        const THead head =
            HeadInResult(accepted.head, workspace.WorkingPhoto()->Size(), view->Size(),
                         workspace.BoxPosition(), workspace.FrameOrigin());
        for (const THint h : HeadHints(head)) hints.push_back(h);
    }
    hints.insert(hints.end(), photo.begin(), photo.end());
    return hints;
}

std::string CropNotice(const TPhotoWorkspace& workspace, const TAcceptedPhoto& accepted,
                       const std::optional<TFaceMeasures>& face) {
    std::string text = DescribeVerdict(JudgeWorkspaceResult(workspace), workspace.ResultSize());
    const std::vector<THint> hints = CropHints(workspace, accepted, face);
    if (!hints.empty()) text += "；" + HintText(hints.front(), face.value_or(TFaceMeasures{}));
    return text;
}

}  // namespace corvantis
