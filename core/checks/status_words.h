// The words of the status line, composed here for the window and the batch alike: what the
// checks would say of a crop, what the photo may still get refused for, and what 自动对齐 did.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/session/export.h"
#include "core/checks/frame_check.h"
#include "core/faces/head_placement.h"
#include "core/checks/photo_hints.h"

namespace corvantis {

// The hints for a photo framed as planned, the most important first.
std::vector<THint> HintsForFraming(const TFaceMeasures& face, const TFraming& framing, TSize frame);

// After a photo is accepted: its most important hint for the framing 自动对齐 would make, or
// nothing.
std::string OpeningNotice(const TFaceMeasures& face, const TFraming& planned, TSize frame);

// The hints after a crop, the most important first: what to do about a wall of another colour,
// another person, the head's place in the result (headInResult, result coordinates, where the
// head is known), then the face's other hints.
std::vector<THint> CropHints(const TFrameVerdict& verdict, const std::optional<TFaceMeasures>& face,
                             int zoom, const std::optional<THead>& headInResult = std::nullopt);

// After a crop: what the checks say of it, then its most important hint.
std::string CropNotice(const TFrameVerdict& verdict, TSize size,
                       const std::optional<TFaceMeasures>& face, int zoom,
                       const std::optional<THead>& headInResult = std::nullopt);

// After a save: the file's size in KB and the JPEG quality found, "已保存：29.6 KB，JPEG 质量 94";
// nothing unless the photo was saved.
std::string SavedNotice(const TSaveReport& report);

// Every text the status line can show, for checking that each fits or is cut at its end.
std::vector<std::string> EveryStatusText(TSize size);

}  // namespace corvantis
