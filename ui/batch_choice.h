// What the window's 批量处理 asks before a batch: the photos, where their results go, the
// background and whether subfolders are taken; what is proposed, what is refused, and what a
// finished batch counts. Plain values, no window.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "core/background/backdrop.h"

namespace corvantis {

struct TBatchChoice {
    std::vector<std::filesystem::path> inputs;  // the photos' folder, or the photos dropped
    std::filesystem::path out;                  // where the results and the report go
    std::optional<TBackdrop> background;        // none: each photo keeps its own
    bool subfolders = false;                    // the photos in the folder's subfolders too
    friend bool operator==(const TBatchChoice&, const TBatchChoice&) = default;
};

// The photos the inputs hold: those a batch without subfolders takes, and those it would take
// besides from the folders' subfolders (at any depth), with the names of the subfolders right
// below a folder given that hold them, in the batch's order.
struct TPhotoSurvey {
    std::size_t photos = 0;
    std::size_t inSubfolders = 0;
    std::vector<std::filesystem::path> subfolders;
    std::size_t Taken(bool subfoldersToo) const { return photos + (subfoldersToo ? inSubfolders : 0); }
};
TPhotoSurvey SurveyPhotos(const std::vector<std::filesystem::path>& inputs);

// The dialog's proposal for these inputs: results in 报名照 beside them, the background chosen
// last, subfolders taken where any of them holds a photo.
TBatchChoice ProposeChoice(const std::vector<std::filesystem::path>& inputs,
                           const TPhotoSurvey& survey, std::optional<TBackdrop> background);

// What keeps a choice from starting, the first that applies.
enum class TChoiceProblem {
    None,
    NoPhotosFolder,  // nothing chosen yet
    NoPhotos,        // no photo the batch would take
    NoOutFolder,
    OutIsPhotosFolder,  // the results would land among the photos
};
TChoiceProblem CheckChoice(const TBatchChoice& choice, const TPhotoSurvey& survey);

// The folder the inputs' photos are in: the folder given, or the folder of the first photo.
std::filesystem::path PhotosFolder(const std::vector<std::filesystem::path>& inputs);

// A finished batch by what its photos need: the saved ones by their verdict's tier, the others
// by what kept them from being saved.
struct TTierCounts {
    std::size_t ready = 0, look = 0, newPhoto = 0;  // saved
    std::size_t refused = 0, failed = 0, skipped = 0, notProcessed = 0;
    std::size_t Total() const {
        return ready + look + newPhoto + refused + failed + skipped + notProcessed;
    }
};
TTierCounts CountTiers(const std::vector<TPhotoOutcome>& outcomes);

// The request that runs the choice.
TBatchRequest RequestFor(const TBatchChoice& choice, const std::filesystem::path& programFolder);

}  // namespace corvantis
