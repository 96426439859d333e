#include "batch/batch_photo.h"

#include <algorithm>

#include "core/checks/verdict_marks.h"
#include "batch/thumbnail.h"
#include "core/session/intake.h"
#include "core/session/photo_session.h"
#include "core/session/words.h"

namespace corvantis {
namespace fs = std::filesystem;

std::string UnreadableDetail(const fs::path& path) {
    return UnreadableDetailText(ExplainUnreadable(path));
}

TBatchWorker::TBatchWorker(const fs::path& programDirectory)
    : detector_(programDirectory),
      eyeDetector_(programDirectory, kEyeCascadeFileName),
      separator_(programDirectory) {}

std::optional<std::string> TBatchWorker::DetectorProblem() {
    if (detector_.EnsureLoaded()) return std::nullopt;
    return MissingDetectionFileMessage(detector_.MissingFile());
}

std::optional<std::string> TBatchWorker::SeparatorProblem() {
    if (separator_.EnsureLoaded()) return std::nullopt;
    TReplaceOutcome missing;
    missing.result = TReplaceResult::SeparatorMissing;
    missing.missingFile = separator_.MissingFile();
    return ReplaceNotice(missing);
}

TPhotoOutcome TBatchWorker::Process(const TPhotoJob& job, TTrailerCodes& codes,
                                    const TPhotoOptions& options) {
    TPhotoOutcome outcome;
    outcome.input = job.input;
    outcome.output = job.output;
    std::error_code error;
    if (!job.sameAs.empty()) {
        // The same photo as an earlier one: one result for both is enough.
        outcome.status = TPhotoStatus::Skipped;
        outcome.sameAs = job.sameAs;
        outcome.reason = SameAsReason(ShownName(job.sameAs.filename()));
        outcome.thumbnail = ThumbnailOfJpegFile(job.input);
        return outcome;
    }
    if (!options.overwrite && fs::exists(fs::symlink_status(job.output, error))) {
        outcome.status = TPhotoStatus::Skipped;
        outcome.reason = kOutputExistsReason;
        // The earlier result itself where it can be shown, else the photo.
        outcome.thumbnail = ThumbnailOfJpegFile(job.output);
        if (outcome.thumbnail.empty()) outcome.thumbnail = ThumbnailOfJpegFile(job.input);
        return outcome;
    }

    // Each photo starts in a workspace of its own, as in a window just opened.
    TPhotoSession session(detector_, eyeDetector_, &separator_);
    const TIntakeOutcome taken = session.OpenFile(job.input);
    if (!taken.Accepted()) {
        outcome.status = TPhotoStatus::Refused;
        outcome.notAPhoto = taken.result == TIntakeResult::Unreadable;
        outcome.reason = IntakeReason(
            taken, taken.result == TIntakeResult::Unreadable ? UnreadableDetail(job.input) : "");
        outcome.ask = outcome.notAPhoto ? std::string(kNotAPhotoAsk) : outcome.reason;
        outcome.thumbnail = ThumbnailOfJpegFile(job.input);
        return outcome;
    }

    // As the window: 换背景 when asked, 自动对齐, then 裁剪, then 另存为. A photo whose background
    // cannot be replaced goes on with its own, and is saved only where that passes.
    std::optional<TReplaceOutcome> replaced;
    if (options.background) replaced = session.ReplaceBackground(*options.background);
    session.AutoFrame();
    session.Crop();
    const TPhotoHints hints = session.Hints();
    const TAudience audience = options.audience == TBatchAudience::Window ? TAudience::WindowReport
                                                                          : TAudience::Report;
    TReportHints words =
        ReportHints(hints.framing, hints.result, hints.face, session.ResultVerdict(), audience);
    outcome.hints = std::move(words.flags);
    outcome.notes = std::move(words.notes);
    // Clothes near the colour: the colour they stand out on, named.
    if (hints.clothesApart)
        std::replace(outcome.hints.begin(), outcome.hints.end(),
                     HintText(THint::ClothesNearColour, hints.face, audience),
                     ClothesApartText(*hints.clothesApart));
    outcome.replacedBackdrop = hints.replacedBackdrop;
    outcome.verdict = hints.verdict;
    outcome.face = hints.face;
    // A background replaced says so in the result column, and what to look at in its hints; one
    // that could not be replaced says why first.
    const bool notReplaced = replaced && replaced->result != TReplaceResult::Replaced;
    if (notReplaced) {
        outcome.hints.insert(outcome.hints.begin(), ReplaceNotice(*replaced));
        // Not on the colour asked for: a person looks before it goes.
        outcome.verdict.tier = std::max(outcome.verdict.tier, TTier::Look);
    }
    if (outcome.verdict.tier == TTier::NewPhoto)
        outcome.ask = AskFor(outcome.verdict, outcome.face, audience);
    const TRgbRaster* result =
        session.Workspace().Result() ? &*session.Workspace().Result() : nullptr;
    if (options.keepResult && result) outcome.result = *result;
    std::vector<std::uint8_t> resultThumbnail =
        result ? ThumbnailJpeg(*result) : ThumbnailOfJpegFile(job.input);

    const TSaveCheck check = session.Check();
    if (check != TSaveCheck::Passes) {
        outcome.status =
            check == TSaveCheck::NoResult ? TPhotoStatus::Failed : TPhotoStatus::Refused;
        outcome.reason =
            SaveRefusalReason(check, session.ResultVerdict(), session.Workspace().ResultSize());
        // Where the background was not replaced, what to do about that comes first.
        if (notReplaced) {
            outcome.reason = ReasonAfter(outcome.hints.front(), outcome.reason);
            outcome.hints.erase(outcome.hints.begin());
        }
        // What the refusal asks for: its first hint says what photo mends it, else its reason.
        if (outcome.status == TPhotoStatus::Refused)
            outcome.ask = outcome.hints.empty() ? outcome.reason : outcome.hints.front();
        if (!result) {
            outcome.thumbnail = std::move(resultThumbnail);
            return outcome;
        }
        // The crop that was judged, its sample points marked as the window marks them.
        TRgbRaster judged = ShrinkToFit(*result, kThumbnailSize);
        DrawVerdictMarks(judged, session.ResultVerdict(), session.Workspace().ResultSize());
        outcome.thumbnail = ThumbnailJpeg(judged);
        return outcome;
    }
    // Looked at again now the photo is ready: the output may have come meanwhile. The photo
    // itself is an original, never replaced.
    const fs::path output = NormaliseSaveName(job.output);
    const bool exists = !options.overwrite && fs::exists(fs::symlink_status(output, error));
    if (exists || IsOriginalPhoto(output, session.Originals())) {
        outcome.status = TPhotoStatus::Skipped;
        outcome.reason = exists ? kOutputExistsReason : kOutputIsInputReason;
        outcome.thumbnail = ThumbnailJpeg(*session.Workspace().WorkingPhoto());
        return outcome;
    }

    std::string code;
    TSaveReport saved(TSaveResult::NoResult);
    try {
        TSaveRequest request;
        request.path = output;
        request.addCode = [&](const fs::path& path) { return codes.AppendTo(path, &code); };
        request.links = TLinkHandling::ReplaceLink;  // only inside the output folder
        saved = session.SaveTo(request);
    } catch (const std::exception& e) {
        outcome.status = TPhotoStatus::Failed;
        outcome.reason = kSaveFailedReason + std::string(e.what());
        outcome.thumbnail = std::move(resultThumbnail);
        return outcome;
    }
    if (saved.result != TSaveResult::Saved) {
        outcome.status = TPhotoStatus::Failed;
        if (const auto message = SaveMessage(saved)) outcome.reason = message->text;
        outcome.thumbnail = ThumbnailJpeg(*session.Workspace().WorkingPhoto());
        return outcome;
    }
    outcome.status = TPhotoStatus::Saved;
    outcome.output = saved.path;
    outcome.quality = saved.quality;
    outcome.jpegBytes = static_cast<std::size_t>(saved.bytes - code.size());
    outcome.code = code;
    outcome.thumbnail = std::move(resultThumbnail);
    return outcome;
}

}  // namespace corvantis
