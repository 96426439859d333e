/*
 * Carries one photo from opening through framing, background replacement and cutting to the save.
 * The intake fills accepted_, which describes the working photo; when a reduced, extended or
 * replaced picture takes that photo's place, original_ keeps the opened one and accepted_ is
 * mapped onto the new one. AutoFrame plans, makes such a picture where needed, and applies the
 * zoom and box. Crop and Fit note the source and hints of each result, which Hints and SaveTo rely
 * on later. The person separation and the wall judgement are worked out on demand and kept until
 * another photo or separator arrives.
 */
#include "core/session/photo_session.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "core/background/clothes_colour.h"
#include "core/checks/savable_framing.h"
#include "core/picture/area_reduction.h"
#include "core/session/words.h"

namespace corvantis {
namespace {

// The hints speak of the photo opened: at a zoom of a photo made from it at another scale, the
// photo's own pixels are enlarged where the two scales together enlarge them; the zoom as the
// hints see it is then positive, and otherwise not.
int ZoomSeenFromPhoto(int zoom, double photoToWorking) {
    if (photoToWorking == 1) return zoom;
    // On a photo reduced to 0.5, a positive zoom whose scale is 1.5 shows 0.75 of the opened
    // photo's size, so it is reported as 0. The small margin keeps rounding from turning a product
    // of exactly 1 into an enlargement.
    const bool enlarged = ZoomScale(zoom) * photoToWorking > 1.0 + 1e-9;
    return enlarged ? std::max(zoom, 1) : std::min(zoom, 0);
}

TFaceBox MapBox(const TFaceBox& box, const TPhotoToCanvas& t) {
    const TPointF a = t.Map(TPointF{double(box.x), double(box.y)});
    const TPointF b = t.Map(TPointF{double(box.x + box.width), double(box.y + box.height)});
    const auto x = static_cast<std::int32_t>(std::lround(a.x));
    const auto y = static_cast<std::int32_t>(std::lround(a.y));
    // The size is the difference of the rounded corners, so the right and bottom edges land where
    // they map to. At scale 0.5 without an offset, x 3 and width 3 give corners 2 and 3, so width
    // 1; rounding the halved width would give 2 and overshoot.
    return {x, y, static_cast<std::int32_t>(std::lround(b.x)) - x,
            static_cast<std::int32_t>(std::lround(b.y)) - y};
}

TEyes MapEyes(const TEyes& eyes, const TPhotoToCanvas& t) {
    // The eyes' positions take the whole transform, their widths the scale alone, since an offset
    // does not change a length.
    return {t.Map(eyes.left), t.Map(eyes.right), eyes.leftWidth * t.scale,
            eyes.rightWidth * t.scale};
}

// The head cannot be framed as asked: the frame left uncovered, the head out of its place or off
// its size by more than a zoom step moves it on a photo of the working size.
bool LacksRoom(const TFraming& f, TSize frame) {
    // Both the target and the tolerance are stated for a frame 200 wide: in one 400 wide the head
    // may be 12 pixels off.
    const double target = kTargetHeadWidth * frame.width / 200.0;
    return !f.fillsFrame || HeadOutOfPlace(f, frame) ||
           std::abs(f.headWidth - target) > 6.0 * frame.width / 200.0;
}

}  // namespace

TPhotoSession::TPhotoSession(TFaceDetector& detector, TFaceDetector& eyeDetector,
                             TPersonSeparator* separator, TSize viewport)
    : detector_(detector), eyeDetector_(eyeDetector), separator_(separator), workspace_(viewport) {}

TPhotoSource TPhotoSession::ResultSource() const {
    // resultSource_ outlives the result it was noted for, so it counts only while the workspace
    // holds one.
    return workspace_.Result() ? resultSource_ : TPhotoSource{};
}

std::vector<TPhotoSource> TPhotoSession::Originals() const {
    // The result may have been cut from an earlier photo than the one open now, so both are
    // guarded. Either entry may be empty, and IsOriginalPhoto does not match an empty one.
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
    if (outcome.Accepted() || outcome.result == TIntakeResult::NoFace) {
        // A photo opened is worked on with its own background.
        original_.reset();
        // Left in place, original_ would make OriginalPhoto answer with the earlier picture, and
        // replacement_ would make ReplaceBackground compose that picture again.
        replacement_.reset();
        replacedBackdrop_.reset();
        made_ = TMade::Own;
        madeScale_ = 1;
        madeTransform_.reset();
        ForgetSeparation();
    }
    return outcome;
}

bool TPhotoSession::CanAutoFrame() const {
    return workspace_.WorkingPhoto() && !accepted_.faces.empty();
}

std::optional<TFraming> TPhotoSession::PlanAutoFrame() const {
    if (!CanAutoFrame()) return std::nullopt;
    return PlanSteps().framing;
}

std::optional<TFraming> TPhotoSession::PlanForHints() const {
    if (!CanAutoFrame()) return std::nullopt;
    const TAutoPlan plan = PlanSteps();
    TFraming framing = plan.framing;
    // A plan that makes no new photo has scale 1 even when the working photo was itself made at
    // another scale, so madeScale_ is used then.
    const double photoToWorking = plan.step != TMade::Own ? plan.scale : madeScale_;
    framing.zoom = ZoomSeenFromPhoto(framing.zoom, photoToWorking);
    return framing;
}

// Plans without changing the photo, from the mildest step to the strongest: the working photo as
// it is, a reduced one, then a canvas with more wall. CanAutoFrame must hold. Wall() stands last
// in its condition, so a separation is run for it only when room is lacking and the pixels already
// pass for a plain wall.
TPhotoSession::TAutoPlan TPhotoSession::PlanSteps() const {
    const TSize frame = workspace_.FrameSize();
    const TPoint origin = workspace_.FrameOrigin();
    TAutoPlan plan{TMade::Own, 1, corvantis::PlanAutoFrame(workspace_, accepted_)};
    // A canvas made for the head is framed as it is.
    if (made_ == TMade::Replaced || made_ == TMade::WallExtended) return plan;
    // New pictures are planned from the opened photo, so an extension after a reduction does not
    // resample the reduced pixels.
    const TRgbRaster& photo = OriginalPhoto();
    const THead& head = OriginalHead();
    const double target = kTargetHeadWidth * frame.width / 200.0;
    if (made_ == TMade::Own) {
        const double scale = WorkingScale(head.Width(), target);
        // The photo is only ever reduced here, and only when the zoom's steps leave the head too
        // far from its size. In a frame 200 wide, a head planned 5 off the target keeps the
        // working photo, one planned 7 off may change it.
        if (scale < 1 && std::abs(plan.framing.headWidth - target) > 6.0 * frame.width / 200.0) {
            const TPhotoToCanvas t{scale, 0, 0};
            plan = {TMade::Reduced, scale,
                    FrameHead(ScaledSize(photo.Size(), scale), t.Map(head), origin, frame)};
        }
    }
    // Only a wall a person calls plain is extended (without a separation, what the checks say).
    if (LacksRoom(plan.framing, frame) && PlainWallClass(photo, head) &&
        (!Wall() || (Wall()->personAtFace && Wall()->plain))) {
        const TCanvasLayout layout = PlanCanvas(photo.Size(), head);
        const TFraming onWall = FrameHead(layout.canvas, layout.transform.Map(head), origin, frame);
        // An extension that would still lack room is dropped, and the earlier plan stands with its
        // warnings.
        if (!LacksRoom(onWall, frame)) plan = {TMade::WallExtended, layout.transform.scale, onWall};
    }
    return plan;
}

std::optional<TFraming> TPhotoSession::AutoFrame() {
    if (!CanAutoFrame()) return std::nullopt;
    // Asked before the photo or the zoom changes, since afterwards it would judge the new framing.
    // It decides whether losing a savable placement is worth a warning.
    const bool savableBefore = workspace_.View() && FrameVerdictNow().Passes();
    const TAutoPlan plan = PlanSteps();
    if (plan.step == TMade::Reduced) {
        // original_ may still be empty here, and the next step reads the photo and head from it.
        KeepOriginal();
        const TPhotoToCanvas t{plan.scale, 0, 0};
        PlaceMadePhoto(
            ResampleByArea(*original_->photo, ScaledSize(original_->photo->Size(), plan.scale)), t,
            t.Map(original_->head));
    } else if (plan.step == TMade::WallExtended) {
        KeepOriginal();
        THeadRoom room = ExtendPlainWall(*original_->photo, original_->head);
        PlaceMadePhoto(std::move(room.canvas), room.transform, room.head);
    }
    // Own here means that no new picture was made, not that the working photo is the opened one,
    // so made_ and madeScale_ keep what an earlier step set.
    if (plan.step != TMade::Own) {
        made_ = plan.step;
        madeScale_ = plan.scale;
    }
    const TSize frame = workspace_.FrameSize();
    // The framing is planned anew because PlaceMadePhoto may have changed both the working photo
    // and accepted_.head since PlanSteps. KeepSavable starts from that plan and may return another
    // placement, so the warnings and the return value use its framing.
    const TSavableFraming kept =
        KeepSavable(*workspace_.WorkingPhoto(), accepted_.head, workspace_.FrameOrigin(), frame,
                    corvantis::PlanAutoFrame(workspace_, accepted_));
    ApplyFraming(workspace_, kept.framing);
    framingWarnings_ = FramingWarnings(kept.framing, frame);
    if (!kept.passes && savableBefore)
        framingWarnings_.push_back(TFramingWarning::NoSavablePlacement);
    return kept.framing;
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
    // Copied with the result, because the backdrop may be replaced again before the next cut while
    // Hints still describes this result.
    resultBackdrop_ = replacedBackdrop_;
    const int zoom = ZoomSeenFromPhoto(workspace_.ZoomPosition(), madeScale_);
    resultHints_ = CropHints(ResultVerdict(), face_, zoom, HeadInCrop(workspace_, accepted_));
    if (made_ == TMade::Replaced && replacement_ && replacedBackdrop_) {
        // The replacement's hints follow the crop's own in their order, and one already given is
        // not repeated.
        for (const THint h : ReplacementHints(*replacement_, *replacedBackdrop_))
            if (std::find(resultHints_.begin(), resultHints_.end(), h) == resultHints_.end())
                resultHints_.push_back(h);
    }
    if (face_ && face_->darkGlasses &&
        std::find(resultHints_.begin(), resultHints_.end(), THint::NoEyes) == resultHints_.end())
        resultHints_.push_back(THint::NoEyes);
    // What the separation says of the photo: no person at the face comes first; a wall that is
    // not plain (the photo's own, not a replaced one) before the face's hints, instead of the
    // hint for a plain wall of another colour.
    if (const std::optional<TWallJudgement>& wall = Wall()) {
        if (wall->personAtFace && !wall->plain && made_ != TMade::Replaced) {
            std::erase(resultHints_, THint::WallColour);
            resultHints_.insert(resultHints_.begin(), THint::WallNotPlain);
        }
        // This case and the one above exclude each other, so at most one hint is put in front.
        if (!wall->personAtFace) resultHints_.insert(resultHints_.begin(), THint::NoPerson);
    }
}

// Checks first, then settles the path, then asks about an original, then writes, so the user is
// not asked for a name for a result that would be refused. What WriteResult throws passes through
// to the caller.
TSaveReport TPhotoSession::SaveTo(const TSaveRequest& request) {
    const TSaveCheck check = Check();
    if (check != TSaveCheck::Passes) {
        // A refused result is gone: the next save asks for a new crop.
        if (check != TSaveCheck::NoResult) workspace_.DiscardResult();
        return RefusalOf(check);
    }
    std::filesystem::path path = request.path;
    if (path.empty()) {
        const auto chosen = request.choosePath ? request.choosePath() : std::nullopt;
        if (!chosen) return TSaveResult::Cancelled;
        // A path given in the request is used as it stands; a chosen one is completed before the
        // test for originals, so that typing me is recognised as the opened me.jpg.
        path = NormaliseSaveName(*chosen);
    }
    // Every other file is replaced without asking; the user's own original is not.
    if (IsOriginalPhoto(path, Originals()) &&
        !(request.mayReplaceOriginal && request.mayReplaceOriginal()))
        return TSaveResult::Cancelled;
    return WriteResult(*workspace_.Result(), path, request.addCode, request.links);
}

// Lists what to tell the user about a replacement, the gravest first. The same replacement can
// give different hints for different backdrops, since closeness to the clothes is noted for each
// colour.
std::vector<THint> ReplacementHints(const TReplacement& replacement, TBackdrop backdrop) {
    const TReplacementFindings& f = replacement.findings;
    std::vector<THint> hints;
    // The photo's edge through the head and another person kept ask for another photo.
    if (f.crownCut || replacement.measures.crownAtPhotoTop) hints.push_back(THint::CrownCut);
    if (f.headCutLeft) hints.push_back(THint::HeadCutLeft);
    if (f.headCutRight) hints.push_back(THint::HeadCutRight);
    if (f.secondPersonKept) hints.push_back(THint::SecondPersonKept);
    // What the replacement made up or took away, for a look.
    if (f.secondPersonRemoved) hints.push_back(THint::SecondPersonRemoved);
    if (f.objectKept) hints.push_back(THint::ObjectKept);
    if (replacement.room.bodyContinuedRows > 0) hints.push_back(THint::RowsInvented);
    if (f.clothesNear[static_cast<std::size_t>(backdrop)]) hints.push_back(THint::ClothesNearColour);
    if (f.edgeUncertain) hints.push_back(THint::EdgeUncertain);
    if (f.wallColourful) hints.push_back(THint::ColourfulWall);
    return hints;
}

TPhotoHints TPhotoSession::Hints() const {
    const bool result = workspace_.Result().has_value();
    // The hints and backdrop noted at the last cut stay in their members after the result is gone,
    // so they are passed on only while there is a result.
    TPhotoHints hints{framingWarnings_, result ? resultHints_ : std::vector<THint>{},
                      face_.value_or(TFaceMeasures{}), result ? resultBackdrop_ : std::nullopt, {}, {}};
    hints.verdict = JudgeResult(hints.framing, hints.result);
    if (result && replacement_ && std::find(hints.result.begin(), hints.result.end(),
                                            THint::ClothesNearColour) != hints.result.end())
        hints.clothesApart = ColourApartFromClothes(replacement_->findings.clothesDistance);
    return hints;
}

const TRgbRaster& TPhotoSession::OriginalPhoto() const {
    // Needs a kept original or a working photo; the callers here make sure of that with
    // CanAutoFrame.
    return original_ ? *original_->photo : *workspace_.WorkingPhoto();
}

void TPhotoSession::KeepOriginal() {
    // Only the first call after opening stores anything. A later one would take a made picture and
    // its mapped faces for the opened photo.
    if (original_) return;
    original_ =
        TOriginal{workspace_.SharedWorkingPhoto(), accepted_.faces, accepted_.eyes, accepted_.head};
}

void TPhotoSession::PlaceMadePhoto(TRgbRaster photo, const TPhotoToCanvas& transform,
                                   const THead& head) {
    // Must come before PlacePhoto and the changes to accepted_, which overwrite what it saves. The
    // faces and eyes are then mapped from the original, so repeated steps do not add up rounding.
    // The path and identity in accepted_ stay, so the save still knows the opened file.
    KeepOriginal();
    madeTransform_ = transform;
    workspace_.PlacePhoto(std::move(photo));
    accepted_.faces.clear();
    for (const TFaceBox& f : original_->faces) accepted_.faces.push_back(MapBox(f, transform));
    accepted_.eyes.reset();
    if (original_->eyes) accepted_.eyes = MapEyes(*original_->eyes, transform);
    accepted_.head = head;
}

TReplaceOutcome TPhotoSession::ReplaceBackground(TBackdrop backdrop) {
    TReplaceOutcome outcome;
    outcome.backdrop = backdrop;
    if (!CanAutoFrame()) return outcome;
    // The costly separation is done once for each photo; another backdrop merely recomposes the
    // canvas from the replacement kept.
    if (!replacement_) {
        // A separator set by SetAreaSeparator takes precedence, and the person model is then not
        // loaded.
        if (!areaSeparator_ && (!separator_ || !separator_->EnsureLoaded())) {
            outcome.result = TReplaceResult::SeparatorMissing;
            outcome.missingFile = separator_ ? separator_->MissingFile() : kPersonModelFileName;
            if (outcome.missingFile.empty()) outcome.missingFile = kPersonModelFileName;
            return outcome;
        }
        // The separation the wall was judged from, where it was made already.
        const TAreaSeparator separate = [this](const TRgbRaster& area, const TBoxF& face) {
            return Separated(area, face, true);
        };
        const TRgbRaster& photo = OriginalPhoto();
        const std::vector<TFaceBox>& faces = original_ ? original_->faces : accepted_.faces;
        const std::optional<TEyes>& eyes = original_ ? original_->eyes : accepted_.eyes;
        const THead& head = original_ ? original_->head : accepted_.head;
        const TFaceBox face = *LargestFace(faces);
        std::vector<TFaceBox> others;
        for (const TFaceBox& f : faces)
            if (!(f == face)) others.push_back(f);
        TReplacement made;
        try {
            made = corvantis::ReplaceBackground({photo, face, eyes, head, backdrop, std::move(others)},
                                                separate);
        } catch (const std::runtime_error&) {
            made.problem = TSeparationProblem::NotSeparated;  // OpenCV failed on this picture
        }
        // Returns before the working photo, original_ and replacement_ are touched, so a failed
        // attempt leaves the photo as it was and the next one starts afresh.
        if (made.problem != TSeparationProblem::None) {
            outcome.result = TReplaceResult::Implausible;
            outcome.problem = made.problem;
            return outcome;
        }
        replacement_ = std::move(made);
    } else {
        ComposeCanvas(*replacement_, backdrop);
    }
    const THeadRoom& room = replacement_->room;
    // The canvas is copied into the workspace, not moved, because replacement_ needs it for the
    // next backdrop.
    PlaceMadePhoto(room.canvas, room.transform, room.head);
    replacedBackdrop_ = backdrop;
    made_ = TMade::Replaced;
    madeScale_ = room.transform.scale;
    outcome.result = TReplaceResult::Replaced;
    outcome.bodyContinuedRows = room.bodyContinuedRows;
    outcome.headEnlarged = room.headEnlarged;
    // made_ must already say Replaced, so that PlanSteps frames this canvas as it is and does not
    // reduce or extend the photo again.
    outcome.framing = AutoFrame();
    return outcome;
}

void TPhotoSession::SetAreaSeparator(TAreaSeparator separator) {
    areaSeparator_ = std::move(separator);
    // A mask kept from the former separator would otherwise still answer for the same area.
    ForgetSeparation();
}

void TPhotoSession::ForgetSeparation() {
    separated_.reset();
    wallJudged_ = false;
    wall_.reset();
}

std::optional<TMask> TPhotoSession::Separated(const TRgbRaster& area, const TBoxF& face,
                                              bool refined) const {
    // A refined mask also serves a request for a coarse one, but not the other way round. The
    // area's picture and the face must both match the kept ones.
    const bool same = separated_ && (separated_->refined || !refined) && separated_->area == area &&
                      separated_->face.x == face.x && separated_->face.y == face.y &&
                      separated_->face.width == face.width && separated_->face.height == face.height;
    if (!same) {
        std::optional<TMask> mask;
        if (areaSeparator_) mask = areaSeparator_(area, face);
        else if (separator_ && separator_->EnsureLoaded())
            mask = refined ? separator_->SeparatePerson(area) : separator_->PersonConfidence(area);
        // A missing mask is kept too, so the same request is not tried twice. What areaSeparator_
        // returns counts as refined, since it has no coarser form to tell apart.
        separated_ = TSeparated{area, face, refined || areaSeparator_, std::move(mask)};
        // The wall is judged again from the finer separation.
        if (refined) wallJudged_ = false;
    }
    return separated_->mask;
}

const std::optional<TWallJudgement>& TPhotoSession::Wall() const {
    if (wallJudged_) return wall_;
    // Set before the work, so that a failure or a missing mask is remembered as no judgement and
    // not retried at every call. ForgetSeparation or a new refined separation clears it.
    wallJudged_ = true;
    wall_.reset();
    if (!CanAutoFrame() || (!areaSeparator_ && !separator_)) return wall_;
    const std::vector<TFaceBox>& faces = original_ ? original_->faces : accepted_.faces;
    // Judges the opened photo, not the working one, so the answer holds after a reduction or a
    // replacement. The face and head are mapped into the separated area's coordinates to match its
    // mask.
    const TSeparationPicture area = SeparationPicture(OriginalPhoto(), OriginalHead());
    if (area.picture.IsEmpty() || faces.empty()) return wall_;
    const TBoxF face = area.Map(*LargestFace(faces));
    try {
        if (const std::optional<TMask> mask = Separated(area.picture, face, false))
            wall_ = JudgeWall(area.picture, *mask, face, area.Map(OriginalHead()));
    } catch (const std::runtime_error&) {
        // OpenCV failed on this picture: nothing is said of its wall.
    }
    return wall_;
}

TSaveReport SaveWithDialogs(IUserInterface& ui, TPhotoSession& session,
                            const std::function<bool(const std::filesystem::path&)>& addCode) {
    // The request's path stays empty, which makes SaveTo ask through choosePath. The callbacks
    // hold ui by reference and are used during this call alone.
    TSaveRequest request;
    request.choosePath = [&] { return ui.AskSavePath(kSaveTitle, kJpegFilter); };
    request.mayReplaceOriginal = [&] { return ui.AskYesNo(kReplaceOriginalMessage, kHintCaption); };
    request.addCode = addCode;
    const TSaveReport report = session.SaveTo(request);
    if (const auto message = SaveMessage(report))
        ui.ShowMessageBox(message->text, message->caption, message->kind);
    return report;
}

}  // namespace corvantis
