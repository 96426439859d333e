// The verdict on a result: one of three tiers, from what the program measured of the photo and
// of its own work (the hints and 自动对齐's warnings), and the one or two things that set it.
#pragma once

#include <vector>

#include "core/checks/photo_hints.h"
#include "core/session/auto_framing.h"

namespace corvantis {

// Ordered from best to worst: a result takes the worst tier of its findings.
enum class TTier {
    Ready,     // nothing found that may get it refused: hand it in as it is
    Look,      // something a person should look at before handing it in
    NewPhoto,  // would likely be refused: another photo is needed
};

// The tier a hint or a warning calls for on its own.
TTier HintTier(THint hint);
TTier WarningTier(TFramingWarning warning);

struct TVerdict {
    TTier tier = TTier::Ready;
    // The hints of that tier, the most important first (at most kVerdictFindings); empty for Ready.
    std::vector<THint> findings;
    // Or, where a warning alone sets the tier, that warning.
    std::vector<TFramingWarning> warnings;
    friend bool operator==(const TVerdict&, const TVerdict&) = default;
};
inline constexpr std::size_t kVerdictFindings = 2;

// The verdict on a result with these hints (CropHints and what the replacement found) and these
// warnings of 自动对齐.
TVerdict JudgeResult(const std::vector<TFramingWarning>& warnings, const std::vector<THint>& hints);

}  // namespace corvantis
