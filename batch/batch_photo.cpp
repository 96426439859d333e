#include "batch/batch_photo.h"

#include <algorithm>

#include "core/framing/auto_framing.h"
#include "core/files/file_io.h"
#include "core/checks/frame_check.h"
#include "core/session/intake.h"
#include "core/picture/jpeg_codec.h"
#include "core/picture/jpeg_header.h"
#include "core/checks/photo_hints.h"
#include "core/checks/status_words.h"
#include "core/picture/thumbnail.h"
#include "core/session/user_interface.h"
#include "core/framing/workspace.h"

namespace corvantis {
namespace fs = std::filesystem;
namespace {

// The person at the screen for one photo: the messages are kept, the save dialog is answered
// with the output path (unless that would replace a file not to be replaced), and the question
// whether to replace the opened photo is answered no.
class TBatchUi : public IUserInterface {
  public:
    TBatchUi(fs::path output, bool overwrite) : output_(std::move(output)), overwrite_(overwrite) {}

    void ShowMessageBox(const std::string& text, const std::string&, TMessageKind) override {
        messages.push_back(text);
    }
    std::optional<fs::path> AskOpenPath(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<fs::path> AskSavePath(const std::string&, const std::string&) override {
        std::error_code error;
        // Looked at again when the photo is ready: the file may have come meanwhile.
        if (!overwrite_ && fs::exists(fs::symlink_status(output_, error))) {
            outputExisted = true;
            return std::nullopt;
        }
        return output_;
    }
    bool AskYesNo(const std::string&, const std::string&) override {
        askedToReplaceInput = true;
        return false;
    }

    std::string LastMessage() const { return messages.empty() ? std::string() : messages.back(); }

    std::vector<std::string> messages;
    bool outputExisted = false;
    bool askedToReplaceInput = false;

  private:
    fs::path output_;
    bool overwrite_;
};

std::string WithDetail(std::string text, const std::string& detail) {
    if (!detail.empty()) text += "（" + detail + "）";
    return text;
}

// The text without the ending given, where it has it (the message says so already).
std::string WithoutEnding(const std::string& text, const std::string& ending) {
    if (text.size() >= ending.size() &&
        text.compare(text.size() - ending.size(), ending.size(), ending) == 0)
        return text.substr(0, text.size() - ending.size());
    return text;
}

// Sentences ending in 。 one by one.
std::vector<std::string> Sentences(const std::string& text) {
    static const std::string kStop = "。";
    std::vector<std::string> sentences;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = text.find(kStop, from);
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        if (stop > from) sentences.push_back(text.substr(from, stop - from));
        from = stop + kStop.size();
    }
    return sentences;
}

void AddOnce(std::vector<std::string>& list, const std::string& text) {
    if (!text.empty() && std::find(list.begin(), list.end(), text) == list.end())
        list.push_back(text);
}

}  // namespace

std::string UnreadableDetail(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // A link loop, a folder that may not be entered: the system says what it is.
    if (!fs::exists(status) && error && error != std::errc::no_such_file_or_directory)
        return ErrorCodeText(error);
    if (!fs::exists(status)) return "文件不存在，可能已被删除或移走";
    if (const std::string refusal = ReadRefusal(path); !refusal.empty()) return refusal;
    if (!fs::is_regular_file(status)) return "不是普通文件，而是文件夹、管道或设备";
    const std::uintmax_t size = fs::file_size(path, error);
    if (!error && size > kMaxPhotoFileBytes) return "文件大于1GB";
    std::vector<std::uint8_t> start;
    if (ReadFileStart(path, start, kJpegHeaderBytes) == TReadResult::Read) {
        const auto frame = JpegFrameSize(start);
        if (frame && !PhotoSizeAllowed(frame->width, frame->height))
            return "照片超过6400万像素（" + std::to_string(frame->width) + "×" +
                   std::to_string(frame->height) + "）";
    }
    return {};
}

TBatchWorker::TBatchWorker(const fs::path& programDirectory)
    : detector_(programDirectory), eyeDetector_(programDirectory, kEyeCascadeFileName) {}

std::optional<std::string> TBatchWorker::DetectorProblem() {
    if (detector_.EnsureLoaded()) return std::nullopt;
    return MissingDetectionFileMessage(detector_.MissingFile());
}

TPhotoOutcome TBatchWorker::Process(const TPhotoJob& job, TTrailerCodes& codes,
                                    const TPhotoOptions& options) {
    TPhotoOutcome outcome;
    outcome.input = job.input;
    outcome.output = job.output;
    std::error_code error;
    if (!options.overwrite && fs::exists(fs::symlink_status(job.output, error))) {
        outcome.status = TPhotoStatus::Skipped;
        outcome.reason = kOutputExistsReason;
        outcome.thumbnail = ThumbnailOfJpegFile(job.input);
        return outcome;
    }

    TBatchUi ui(job.output, options.overwrite);
    TPhotoWorkspace workspace(ui);
    TAcceptedPhoto accepted;
    const TIntake intake{ui, workspace, buffer_, detector_, &accepted, &eyeDetector_};
    const TIntakeResult taken = OpenPhotoFile(intake, job.input);
    if (taken != TIntakeResult::Accepted) {
        outcome.status = TPhotoStatus::Refused;
        outcome.reason = ui.LastMessage();
        if (taken == TIntakeResult::Unreadable)
            outcome.reason = WithDetail(outcome.reason, UnreadableDetail(job.input));
        outcome.thumbnail = ThumbnailOfJpegFile(job.input);
        return outcome;
    }

    // As the window: 自动对齐, then 裁剪, then 另存为.
    const TRgbRaster& photo = *workspace.WorkingPhoto();
    const TFaceMeasures face = MeasureFace(photo, *LargestFace(accepted.faces), accepted.eyes);
    const TFraming framing = AutoFrame(workspace, accepted);
    workspace.Crop();
    const TFrameVerdict verdict = JudgeWorkspaceResult(workspace);
    // What the window's status line says after 自动对齐 and after the crop.
    for (const std::string& s : Sentences(AutoFrameWarnings(framing, workspace.FrameSize())))
        AddOnce(outcome.hints, s);
    for (const THint hint : CropHints(verdict, face, workspace.ZoomPosition(),
                                      HeadInCrop(workspace, accepted)))
        AddOnce(outcome.hints, HintText(hint, face));
    if (options.keepResult) outcome.result = *workspace.Result();
    std::vector<std::uint8_t> resultThumbnail = ThumbnailJpeg(*workspace.Result());

    std::string code;
    TSaveReport saved(TSaveResult::NoResult);
    try {
        // The photo itself is the original the window would ask about before replacing it.
        const TPhotoSource original{accepted.path, accepted.identity};
        saved = SavePhoto(
            ui, workspace, [&](const fs::path& path) { return codes.AppendTo(path, &code); },
            {original, original}, TLinkHandling::ReplaceLink);  // only inside the output folder
    } catch (const std::exception& e) {
        outcome.status = TPhotoStatus::Failed;
        outcome.reason = kSaveFailedReason + std::string(e.what());
        outcome.thumbnail = std::move(resultThumbnail);
        return outcome;
    }
    switch (saved.result) {
        case TSaveResult::Saved:
            outcome.status = TPhotoStatus::Saved;
            outcome.output = saved.path;
            outcome.quality = saved.quality;
            outcome.jpegBytes = static_cast<std::size_t>(saved.bytes - code.size());
            outcome.code = code;
            outcome.thumbnail = std::move(resultThumbnail);
            return outcome;
        case TSaveResult::BadBackground:
        case TSaveResult::WhiteBorder:
            outcome.status = TPhotoStatus::Refused;
            outcome.reason = WithDetail(
                ui.LastMessage(),
                WithoutEnding(DescribeVerdict(verdict, workspace.ResultSize()), "，不能保存"));
            break;
        case TSaveResult::Cancelled:
            outcome.status = TPhotoStatus::Skipped;
            outcome.reason = ui.askedToReplaceInput ? kOutputIsInputReason : kOutputExistsReason;
            break;
        case TSaveResult::NoResult:
        case TSaveResult::TrailerFailed:
            outcome.status = TPhotoStatus::Failed;
            outcome.reason = ui.LastMessage();
            break;
    }
    outcome.thumbnail = ThumbnailJpeg(*workspace.WorkingPhoto());
    return outcome;
}

}  // namespace corvantis
