// The words after a crop: what the checks say of the result, then the first hint of what may
// still get it refused, or of what to do about a refusal. The window's status line and the batch
// say the same.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "intake.h"
#include "photo_hints.h"
#include "workspace.h"

namespace corvantis {

// The hints for the workspace's result, the most important first: what to do about a wall of
// the wrong colour, another person, the head's place in the result (from the accepted photo's
// head and the zoom and box now), then the other photo hints of the face.
std::vector<THint> CropHints(const TPhotoWorkspace& workspace, const TAcceptedPhoto& accepted,
                             const std::optional<TFaceMeasures>& face);

// "<verdict>；<first hint>", or the verdict alone. Needs a result.
std::string CropNotice(const TPhotoWorkspace& workspace, const TAcceptedPhoto& accepted,
                       const std::optional<TFaceMeasures>& face);

}  // namespace corvantis
