#include "core/session/photo_session.h"

#include <stdexcept>
#include <utility>

namespace corvantis {

TPhotoSession::TPhotoSession(TFaceDetector& detector, TFaceDetector& eyeDetector, TSize viewport)
    : detector_(detector), eyeDetector_(eyeDetector), workspace_(viewport) {}

TPhotoSource TPhotoSession::ResultSource() const {
    return workspace_.Result() ? resultSource_ : TPhotoSource{};
}

std::vector<TPhotoSource> TPhotoSession::Originals() const {
    return {ResultSource(), {accepted_.path, accepted_.identity}};
}

TIntakeOutcome TPhotoSession::OpenFile(const std::filesystem::path& path) {
    return AfterIntake(
        ReadPhotoFile({workspace_, buffer_, detector_, &accepted_, &eyeDetector_}, path));
}

TIntakeOutcome TPhotoSession::OpenBytes(std::vector<std::uint8_t> bytes) {
    buffer_ = std::move(bytes);
    return AfterIntake(ReadPhotoBytes({workspace_, buffer_, detector_, &accepted_, &eyeDetector_}));
}

TIntakeOutcome TPhotoSession::AfterIntake(TIntakeOutcome outcome) {
    if (outcome.Accepted()) {
        // The one measure of the face for the window and the batch: another person included.
        face_ = MeasurePhoto(*workspace_.WorkingPhoto(), accepted_.faces, accepted_.eyes);
        framingWarnings_.clear();
    } else if (outcome.result == TIntakeResult::NoFace) {
        // The photo shown before is gone with its face; a file not read at all leaves it.
        face_.reset();
        framingWarnings_.clear();
    }
    return outcome;
}

bool TPhotoSession::CanAutoFrame() const {
    return workspace_.WorkingPhoto() && !accepted_.faces.empty();
}

std::optional<TFraming> TPhotoSession::PlanAutoFrame() const {
    if (!CanAutoFrame()) return std::nullopt;
    return corvantis::PlanAutoFrame(workspace_, accepted_);
}

std::optional<TFraming> TPhotoSession::AutoFrame() {
    if (!CanAutoFrame()) return std::nullopt;
    const TFraming framing = corvantis::AutoFrame(workspace_, accepted_);
    framingWarnings_ = FramingWarnings(framing, workspace_.FrameSize());
    return framing;
}

TViewStep TPhotoSession::Crop() {
    const TViewStep step = workspace_.Crop();
    AfterCut(step);
    return step;
}

TViewStep TPhotoSession::Fit() {
    const TViewStep step = workspace_.Fit();
    AfterCut(step);
    return step;
}

void TPhotoSession::AfterCut(TViewStep step) {
    if (step != TViewStep::Done || !workspace_.Result()) return;
    // A result is always cut from the photo being worked on, which the intake accepted last.
    resultSource_ = {accepted_.path, accepted_.identity};
    resultHints_ = CropHints(ResultVerdict(), face_, workspace_.ZoomPosition(),
                             HeadInCrop(workspace_, accepted_));
}

TSaveReport TPhotoSession::SaveTo(
    const std::filesystem::path& path,
    const std::function<bool(const std::filesystem::path&)>& addCode, TLinkHandling links) {
    const TSaveCheck check = Check();
    if (check != TSaveCheck::Passes) {
        if (check != TSaveCheck::NoResult) workspace_.DiscardResult();
        return RefusalOf(check);
    }
    return WriteResult(*workspace_.Result(), path, addCode, links);
}

TPhotoHints TPhotoSession::Hints() const {
    return {framingWarnings_, workspace_.Result() ? resultHints_ : std::vector<THint>{},
            face_.value_or(TFaceMeasures{})};
}

void TPhotoSession::AdoptWorkingPhoto(TRgbRaster photo, std::optional<TFaceMeasures> measures) {
    if (!CanAutoFrame()) throw std::invalid_argument("no working photo with a face to replace");
    workspace_.SwapWorkingPhoto(std::move(photo));
    face_ = measures ? *measures
                     : MeasurePhoto(*workspace_.WorkingPhoto(), accepted_.faces, accepted_.eyes);
}

TSaveReport SaveWithDialogs(IUserInterface& ui, TPhotoSession& session,
                            const std::function<bool(const std::filesystem::path&)>& addCode) {
    return SavePhoto(ui, session.Workspace(), addCode, session.Originals());
}

}  // namespace corvantis
