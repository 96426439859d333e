// 自动对齐 from the face the intake found to the photo in place, and the words that say what was
// done: the one sequence the window and the batch both run.
#pragma once

#include <optional>
#include <string>

#include "core/faces/head_placement.h"
#include "core/session/intake.h"
#include "core/framing/workspace.h"

namespace corvantis {

// Where the accepted photo's head puts the zoom and the photo box. Needs a working photo.
TFraming PlanAutoFrame(const TPhotoWorkspace& workspace, const TAcceptedPhoto& accepted);

// Zooms and places the photo as planned (the slider moves as a user's move would).
void ApplyFraming(TPhotoWorkspace& workspace, const TFraming& framing);

// Plans and applies; the framing made.
TFraming AutoFrame(TPhotoWorkspace& workspace, const TAcceptedPhoto& accepted);

// Where the accepted photo's head lies in a crop made now (result coordinates); none without a
// photo, a face or pixels to show.
std::optional<THead> HeadInCrop(const TPhotoWorkspace& workspace, const TAcceptedPhoto& accepted);

// What the status line says after the framing: what still needs the user first, then what was
// done.
std::string AutoFrameNotice(const TFraming& framing, TSize frame);
// Only what still needs the user (empty when the head sits as asked): whole sentences.
std::string AutoFrameWarnings(const TFraming& framing, TSize frame);

}  // namespace corvantis
