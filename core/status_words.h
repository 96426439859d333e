// The words of the status line, composed here for the window and the batch alike: what the
// checks would say of a crop, what the photo may still get refused for, and what 自动对齐 did.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame_check.h"
#include "head_placement.h"
#include "photo_hints.h"

namespace corvantis {

// The hints for a photo framed as planned, the most important first.
std::vector<THint> HintsForFraming(const TFaceMeasures& face, const TFraming& framing, TSize frame);

// After a photo is accepted: its most important hint for the framing 自动对齐 would make, or
// nothing.
std::string OpeningNotice(const TFaceMeasures& face, const TFraming& planned, TSize frame);

// After a crop: what the checks say of it, then its most important hint.
std::string CropNotice(const TFrameVerdict& verdict, TSize size,
                       const std::optional<TFaceMeasures>& face, int zoom);

// Every text the status line can show, for checking that each fits or is cut at its end.
std::vector<std::string> EveryStatusText(TSize size);

}  // namespace corvantis
