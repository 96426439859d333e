/*
 * Works out what a batch would take and whether it may start, then turns the choice into a batch
 * request and a finished batch into counts. SurveyPhotos reads the inputs, ProposeChoice builds a
 * choice from that survey, CheckChoice judges it, and RequestFor carries it over to the batch. A
 * survey describes only the inputs it was made from, so new inputs need a new survey before a
 * choice is proposed or checked. Nothing is kept between calls.
 */
#include "ui/batch_choice.h"

#include <algorithm>
#include <system_error>

#include "batch/job_list.h"

namespace corvantis {
namespace fs = std::filesystem;
namespace {

// The path with its links and dots resolved as far as it exists, for comparing places.
fs::path Place(const fs::path& path) {
    std::error_code error;
    fs::path place = fs::weakly_canonical(fs::absolute(path, error), error);
    // Where the file system gives an error, the path's text alone is tidied, so the comparison
    // still has something to work with.
    return error ? path.lexically_normal() : place;
}

bool IsFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

}  // namespace

TPhotoSurvey SurveyPhotos(const std::vector<fs::path>& inputs) {
    TPhotoSurvey survey;
    if (inputs.empty()) return survey;
    // The photos taken without subfolders (where the results would go matters not for which),
    // and those the batch's own count of what it leaves out finds in each subfolder.
    for (const TPhotoJob& job : CollectJobs(inputs, DefaultOutputFolder(inputs), false))
        if (job.folderProblem.empty()) ++survey.photos;
    // Entries with the same relative name add up but are listed once: 2 and 3 photos under one
    // name raise the count by 5 and give one entry, in the order first met.
    for (const TLeftOutFolder& left : LeftOutFolders(inputs, false)) {
        survey.inSubfolders += left.photos;
        if (std::find(survey.subfolders.begin(), survey.subfolders.end(), left.relative) ==
            survey.subfolders.end())
            survey.subfolders.push_back(left.relative);
    }
    return survey;
}

fs::path PhotosFolder(const std::vector<fs::path>& inputs) {
    if (inputs.empty()) return {};
    const fs::path& first = inputs.front();
    return IsFolder(first) ? first : first.parent_path();
}

TBatchChoice ProposeChoice(const std::vector<fs::path>& inputs, const TPhotoSurvey& survey,
                           std::optional<TBackdrop> background) {
    TBatchChoice choice;
    choice.inputs = inputs;
    if (!inputs.empty()) choice.out = DefaultOutputFolder(inputs);
    choice.background = background;
    choice.subfolders = survey.inSubfolders > 0;
    return choice;
}

TChoiceProblem CheckChoice(const TBatchChoice& choice, const TPhotoSurvey& survey) {
    // The order decides which problem is shown. With 0 photos directly in the folder and 4 below
    // it, the choice passes this stage only while subfolders are taken.
    if (choice.inputs.empty()) return TChoiceProblem::NoPhotosFolder;
    if (survey.Taken(choice.subfolders) == 0) return TChoiceProblem::NoPhotos;
    if (choice.out.empty()) return TChoiceProblem::NoOutFolder;
    // Both sides go through Place, so another spelling of the same folder is caught. A folder
    // below the photos' folder is a different place and passes.
    const fs::path out = Place(choice.out);
    for (const fs::path& input : choice.inputs)
        if (Place(IsFolder(input) ? input : input.parent_path()) == out)
            return TChoiceProblem::OutIsPhotosFolder;
    return TChoiceProblem::None;
}

TTierCounts CountTiers(const std::vector<TPhotoOutcome>& outcomes) {
    TTierCounts n;
    for (const TPhotoOutcome& o : outcomes) {
        // The verdict is read only for saved photos. There is no default case, so a new status or
        // tier goes uncounted, and Total() falls short, until it is added here.
        switch (o.status) {
            case TPhotoStatus::Saved:
                switch (o.verdict.tier) {
                    case TTier::Ready: ++n.ready; break;
                    case TTier::Look: ++n.look; break;
                    case TTier::NewPhoto: ++n.newPhoto; break;
                }
                break;
            case TPhotoStatus::Refused: ++n.refused; break;
            case TPhotoStatus::Failed: ++n.failed; break;
            case TPhotoStatus::Skipped: ++n.skipped; break;
            case TPhotoStatus::NotProcessed: ++n.notProcessed; break;
        }
    }
    return n;
}

TBatchRequest RequestFor(const TBatchChoice& choice, const fs::path& programFolder) {
    TBatchRequest request;
    request.inputs = choice.inputs;
    request.out = choice.out;
    request.recursive = choice.subfolders;
    request.background = choice.background;
    request.programFolder = programFolder;
    request.audience = TBatchAudience::Window;  // its report speaks of no console option
    return request;
}

}  // namespace corvantis
