// The steps of one photo, the same for the window and the batch: open it, 自动对齐, crop, check,
// save, and the hints. The session owns the workspace, the photo the intake accepted, its face's
// measures and the photo the result was cut from; it speaks to no one. Every step gives an
// outcome (words.h makes the window's and the report's sentences from it).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/background/background_replacement.h"
#include "core/background/wall_plainness.h"
#include "core/checks/frame_check.h"
#include "core/checks/photo_hints.h"
#include "core/faces/face_detector.h"
#include "core/faces/head_placement.h"
#include "core/faces/person_separation.h"
#include "core/session/auto_framing.h"
#include "core/framing/workspace.h"
#include "core/session/export.h"
#include "core/session/intake.h"
#include "core/session/photo_verdict.h"
#include "core/session/user_interface.h"

namespace corvantis {

// What may still get the result refused by a person: the warnings of the last 自动对齐 (since the
// photo was opened), then the hints for the result, and the face they speak of.
struct TPhotoHints {
    std::vector<TFramingWarning> framing;
    std::vector<THint> result;
    TFaceMeasures face;
    // The result was cut from a photo whose background was replaced with this colour (a person
    // must look at its edges before it is sent); none for a result from the photo's own pixels.
    std::optional<TBackdrop> replacedBackdrop;
    // The tier these hints and warnings call for, and what sets it.
    TVerdict verdict;
    // Where the clothes are near the colour of a replaced background, the colour they stand out on.
    std::optional<TBackdrop> clothesApart;
};

// The hints a replacement's findings call for on a canvas of this colour: another person kept or
// taken away, an object kept, rows made up below the photo, the head cut by the photo's edge, an
// uncertain edge, clothes near the colour.
std::vector<THint> ReplacementHints(const TReplacement& replacement, TBackdrop backdrop);

// What 换背景 did.
enum class TReplaceResult {
    Replaced,          // the working photo is the person on the colour, framed by 自动对齐
    NoPhoto,           // no photo with a face to replace the background of
    SeparatorMissing,  // the person separation's file is missing or damaged
    Implausible,       // the separation was not believable: nothing changed
};
struct TReplaceOutcome {
    TReplaceResult result = TReplaceResult::NoPhoto;
    TBackdrop backdrop = TBackdrop::Blue;
    TSeparationProblem problem = TSeparationProblem::None;  // for Implausible
    std::string missingFile;                                // for SeparatorMissing
    int bodyContinuedRows = 0;        // rows below the photo that continue the body
    bool headEnlarged = false;        // the photo ends so close below the head that it was enlarged
    std::optional<TFraming> framing;  // the 自动对齐 made on the replaced photo
};

// What differs between one save and another.
struct TSaveRequest {
    std::filesystem::path path;  // the file to write; empty: the one choosePath answers
    std::function<std::optional<std::filesystem::path>()> choosePath;
    std::function<bool()> mayReplaceOriginal;  // asked before an original is replaced
    std::function<bool(const std::filesystem::path&)> addCode;  // appends the code to the file
    TLinkHandling links = TLinkHandling::Follow;  // a link is followed, or replaced itself
};

class TPhotoSession {
  public:
    // The detectors are the caller's (one pair per thread), used by every photo opened; so is the
    // person separator 换背景 uses (none: 换背景 says it is missing).
    TPhotoSession(TFaceDetector& detector, TFaceDetector& eyeDetector,
                  TPersonSeparator* separator = nullptr, TSize viewport = kViewportSize);
    TPhotoSession(const TPhotoSession&) = delete;
    TPhotoSession& operator=(const TPhotoSession&) = delete;

    TPhotoWorkspace& Workspace() { return workspace_; }
    const TPhotoWorkspace& Workspace() const { return workspace_; }
    // What the intake learnt of the photo accepted last.
    const TAcceptedPhoto& Accepted() const { return accepted_; }
    // The measures of the accepted photo's largest face (another person among them); none before
    // a photo is accepted, or after one without a face.
    const std::optional<TFaceMeasures>& Face() const { return face_; }
    // The photo the result was cut from (a new photo keeps it); empty without a result.
    TPhotoSource ResultSource() const;
    // The files a save must not replace without asking: the result's photo, the photo opened last.
    std::vector<TPhotoSource> Originals() const;

    // --- open ---
    // Takes in the file at path. A photo refused for want of a face forgets the last one's face.
    TIntakeOutcome OpenFile(const std::filesystem::path& path);
    // Takes in bytes as if read from a file.
    TIntakeOutcome OpenBytes(std::vector<std::uint8_t> bytes);

    // The room kept for a file's bytes: none once a photo is decoded or refused (given back).
    std::size_t HeldFileBytes() const { return buffer_.capacity(); }

    // --- 自动对齐 ---
    // Whether there is a photo with a face to frame.
    bool CanAutoFrame() const;
    // What 自动对齐 would do now; none when it cannot. The placement before KeepSavable looks
    // at the pixels.
    std::optional<TFraming> PlanAutoFrame() const;
    // The same plan as the hints see it: its zoom as seen from the photo opened (positive only
    // where the photo's own pixels are enlarged), for the words said on opening.
    std::optional<TFraming> PlanForHints() const;
    // Zooms and places the photo as planned; none (and nothing changed) when it cannot. Where the
    // slider's steps on the photo opened miss the head's size by more than 6 pixels, the working
    // photo is first reduced once by area so that the head has its size at zoom 0; where even
    // then the frame cannot be covered with the head as asked and the photo's own wall passes the
    // save's checks, the working photo becomes that wall extended around the head
    // (ExtendPlainWall). A placement whose crop the save refuses gives way to the nearest that
    // passes (KeepSavable); where none does but the crop passed before, a warning says so.
    std::optional<TFraming> AutoFrame();

    // --- crop ---
    // Cuts the result from what lies under the frame (Fit: squeezes the whole view into it) and
    // works out its hints.
    TViewStep Crop();
    TViewStep Fit();

    // --- check ---
    // What the save's checks say of the result.
    TSaveCheck Check() const { return CheckForSave(workspace_); }
    // The checks point by point: of the result, and of a crop made now (the live marks).
    TFrameVerdict ResultVerdict() const { return JudgeWorkspaceResult(workspace_); }
    TFrameVerdict FrameVerdictNow() const { return JudgeFrameNow(workspace_); }

    // --- save ---
    // The one save, the window's and the batch's: a result the checks refuse is discarded and
    // its refusal given (before anything is asked); else the file is the request's path as it is
    // named, or the one its choosePath answers (NormaliseSaveName'd; no answer: Cancelled); one
    // of the Originals() is replaced only where mayReplaceOriginal says yes (without it, never:
    // Cancelled); then WriteResult, with addCode appending the code.
    TSaveReport SaveTo(const TSaveRequest& request);

    // --- hints ---
    // The hints for the result; the framing's warnings alone before a crop.
    TPhotoHints Hints() const;

    // --- 换背景 ---
    // Replaces the background of the photo opened last with the plain colour: the person is
    // separated from it and set on a canvas with room around the head (core/background), which
    // becomes the working photo, with the faces, eyes and head mapped onto it (the face's
    // measures stay those of the photo opened), and 自动对齐 runs on it at once. Another colour
    // after a replacement composes the same person again without separating. On a problem
    // nothing changes. Opening a photo brings back its own background.
    TReplaceOutcome ReplaceBackground(TBackdrop backdrop);
    // The colour of the working photo's replaced background; none for the photo's own.
    std::optional<TBackdrop> ReplacedBackdrop() const { return replacedBackdrop_; }
    // How the working photo was made from the photo opened (reduced, its wall extended, its
    // background replaced): photo pixels to working pixels; none while it is the photo opened.
    std::optional<TPhotoToCanvas> WorkingTransform() const { return madeTransform_; }
    // The last replacement made of the photo opened (its separation's measures); none before one.
    const std::optional<TReplacement>& Replacement() const { return replacement_; }
    // Separates with this instead of the person separator (tests; an empty one restores it).
    void SetAreaSeparator(TAreaSeparator separator);

    // --- the photo's own wall ---
    // What the person separation says of the photo opened: whether there is a person at the face,
    // and whether their wall is plain as a person sees it. Separated once, when first needed (a
    // crop's hints, 自动对齐's wall extension), judged again from 换背景's finer separation once
    // one is made; none without a separator or where it gives no answer.
    const std::optional<TWallJudgement>& Wall() const;

  private:
    // The photo as the intake gave it, with what it learnt of it, kept while the working photo is
    // another one made from it.
    struct TOriginal {
        std::shared_ptr<const TRgbRaster> photo;  // shared with the workspace until replaced
        std::vector<TFaceBox> faces;
        std::optional<TEyes> eyes;
        THead head;
    };
    // What the working photo is.
    enum class TMade { Own, Reduced, WallExtended, Replaced };
    // What 自动对齐 will do: the framing, on the working photo as it is or as it will be made.
    struct TAutoPlan {
        TMade step = TMade::Own;  // Own: the working photo stays as it is
        double scale = 1;         // for Reduced: the photo opened to the working photo
        TFraming framing;
    };
    TAutoPlan PlanSteps() const;
    const THead& OriginalHead() const { return original_ ? original_->head : accepted_.head; }
    TIntakeOutcome AfterIntake(TIntakeOutcome outcome);
    void AfterCut(TViewStep step);
    // The photo opened last and its faces, whatever the working photo is now.
    const TRgbRaster& OriginalPhoto() const;
    void KeepOriginal();
    // Puts a canvas made from the original in the working photo's place, the faces, eyes and head
    // mapped through transform and the head the canvas gives.
    void PlaceMadePhoto(TRgbRaster photo, const TPhotoToCanvas& transform, const THead& head);

    TFaceDetector& detector_;
    TFaceDetector& eyeDetector_;
    TPersonSeparator* separator_;
    TAreaSeparator areaSeparator_;
    TPhotoWorkspace workspace_;
    std::vector<std::uint8_t> buffer_;
    TAcceptedPhoto accepted_;
    std::optional<TFaceMeasures> face_;
    TPhotoSource resultSource_;
    std::vector<TFramingWarning> framingWarnings_;  // of the last 自动对齐 of this photo
    std::vector<THint> resultHints_;                // of the last crop
    std::optional<TOriginal> original_;             // while the working photo is made from it
    std::optional<TReplacement> replacement_;       // the last replacement of this photo
    std::optional<TBackdrop> replacedBackdrop_;     // of the working photo
    TMade made_ = TMade::Own;
    double madeScale_ = 1;  // the photo opened to the working photo (1 while worked on as opened)
    std::optional<TPhotoToCanvas> madeTransform_;
    std::optional<TBackdrop> resultBackdrop_;       // of the photo the result was cut from
    // The person separation of the photo opened, made once: the model's confidence alone for the
    // wall (a few milliseconds), refined (by GrabCut, ten times as long) for 换背景, whose
    // separation then serves the wall too.
    struct TSeparated {
        TRgbRaster area;
        TBoxF face;
        bool refined = false;
        std::optional<TMask> mask;
    };
    std::optional<TMask> Separated(const TRgbRaster& area, const TBoxF& face, bool refined) const;
    void ForgetSeparation();
    mutable std::optional<TSeparated> separated_;
    mutable bool wallJudged_ = false;
    mutable std::optional<TWallJudgement> wall_;
};

// The save with a person at the screen, as the window's 另存为 makes it: SaveTo with the save
// dialog and the question before replacing an original, and its message shown (the refusal, the
// missing code, or the file written).
TSaveReport SaveWithDialogs(IUserInterface& ui, TPhotoSession& session,
                            const std::function<bool(const std::filesystem::path&)>& addCode);

}  // namespace corvantis
