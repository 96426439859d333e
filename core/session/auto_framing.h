// 自动对齐 from the face the intake found to the photo in place, and the words that say what was
// done: the one sequence the window and the batch both run.
#pragma once

#include <optional>
#include <vector>

#include "core/faces/head_placement.h"
#include "core/session/intake.h"
#include "core/framing/workspace.h"

namespace corvantis {

// Where the accepted photo's head puts the zoom and the photo box. Needs a working photo.
TFraming PlanAutoFrame(const TPhotoWorkspace& workspace, const TAcceptedPhoto& accepted);

// Zooms and places the photo as planned (the slider moves as a user's move would).
void ApplyFraming(TPhotoWorkspace& workspace, const TFraming& framing);

// Where the accepted photo's head lies in a crop made now (result coordinates); none without a
// photo, a face or pixels to show.
std::optional<THead> HeadInCrop(const TPhotoWorkspace& workspace, const TAcceptedPhoto& accepted);

// What still needs the user after the framing, in the order the status line names it (the words
// are made in core/session/words).
enum class TFramingWarning {
    TooSmallToCover,      // even the largest zoom leaves white in the frame
    NearEdge,             // the head cannot be placed as asked: too near the photo's edge
    LargeKeptForCover,    // the head is large, but a smaller zoom would uncover the frame
    SmallAtLargestZoom,   // the head is small even at the largest zoom
    SmallerByZoomStep,    // the zoom's steps leave the head smaller than asked
    LargerByZoomStep,     // or larger
    NoSavablePlacement,   // the crop passed the save's checks before; no placement near passes
};

// The warnings for a framing made in a frame of this size; none when the head sits as asked.
std::vector<TFramingWarning> FramingWarnings(const TFraming& framing, TSize frame);

}  // namespace corvantis
