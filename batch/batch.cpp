#include "batch/batch.h"

#include <chrono>
#include <ctime>
#include <memory>

#include "batch/job_list.h"
#include "core/files/file_io.h"
#include "core/files/file_read.h"
#include "core/session/user_interface.h"

namespace corvantis {
namespace fs = std::filesystem;
namespace {

std::string LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    char text[64] = {};
    if (const std::tm* local = std::localtime(&now))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
    return text;
}

std::string Shown(const fs::path& path) { return ShownPath(path); }

// An earlier report's CSV larger than this is no report of a batch.
constexpr std::uint64_t kEarlierReportMaxBytes = std::uint64_t{64} << 20;

// Removes the output folder again if the batch made it and left it empty.
class TMadeFolder {
  public:
    bool Make(const fs::path& folder, std::error_code& error) {
        folder_ = folder;
        made_ = fs::create_directories(folder, error);
        return !error;
    }
    void Keep() { made_ = false; }
    ~TMadeFolder() {
        std::error_code error;
        if (made_ && fs::is_empty(folder_, error)) fs::remove(folder_, error);
    }

  private:
    fs::path folder_;
    bool made_ = false;
};

}  // namespace

TBatchSummary RunBatch(const TBatchRequest& request, const std::atomic<bool>& stop,
                       const TBatchCallbacks& callbacks) {
    TBatchSummary summary;
    if (request.inputs.empty()) {
        summary.message = kNoInputMessage;
        return summary;
    }
    summary.outFolder = request.out ? *request.out : DefaultOutputFolder(request.inputs);
    const fs::path& out = summary.outFolder;

    std::error_code error;
    TMadeFolder folder;
    if (fs::exists(out, error) && !fs::is_directory(out, error)) {
        summary.message = OutNotFolderMessage(Shown(out));
        return summary;
    }
    if (!folder.Make(out, error)) {
        summary.message = CannotMakeOutMessage(Shown(out), SystemErrorText(error.value()));
        return summary;
    }
    {
        TBatchWorker probe(request.programFolder);
        if (const auto problem = probe.DetectorProblem()) {
            summary.message = *problem;
            return summary;
        }
        if (request.background)
            if (const auto problem = probe.SeparatorProblem()) {
                summary.message = *problem;
                return summary;
            }
    }
    std::vector<TPhotoJob> jobs = CollectJobs(request.inputs, out, request.recursive);
    if (jobs.empty()) {
        summary.message = kNoPhotosMessage;
        return summary;
    }
    MarkRepeats(jobs);
    // The output folder takes files, and keeps room for the report from the start: a file held
    // open that no cleanup of leftovers takes, however long the batch is paused.
    std::unique_ptr<TReservedRoom> reserve;
    try {
        reserve = std::make_unique<TReservedRoom>(out, ReportReserveBytes(jobs));
    } catch (const EFileError& e) {
        // A folder that takes no new file gets its reports written in place at the end, where
        // they exist already; else it cannot be written at all.
        bool inPlace = false;
        try {
            inPlace =
                TFileReplacement(out / PathFromUtf8(kReportHtmlName), TLinkHandling::ReplaceLink)
                    .InPlace();
        } catch (const EFileError&) {
        }
        if (!inPlace) {
            summary.message = OutNotWritableMessage(Shown(out), e.what());
            return summary;
        }
    }
    folder.Keep();

    if (callbacks.started) callbacks.started(jobs.size(), out);
    TRunSettings settings;
    settings.programDirectory = request.programFolder;
    settings.workers = request.jobs;
    settings.memoryBudget = request.memoryBudget;
    settings.photo.overwrite = request.overwrite;
    settings.photo.background = request.background;
    settings.photo.audience = request.audience;
    summary.report.outFolder = out;
    summary.report.audience = request.audience;
    summary.report.leftOut = LeftOutFolders(request.inputs, request.recursive);
    // What the earlier batch's report said of the results this one skips.
    std::map<std::string, TEarlierResult> earlier;
    {
        std::vector<std::uint8_t> csv;
        if (ReadRegularFile(out / PathFromUtf8(kReportCsvName), csv, kEarlierReportMaxBytes) ==
            TReadResult::Read)
            earlier = ReadEarlierResults(std::string(csv.begin(), csv.end()));
    }
    summary.report.startedAt = LocalTimeNow();
    const auto start = std::chrono::steady_clock::now();
    TRunResult run = RunPhotoJobs(jobs, settings, stop, callbacks.progress);
    summary.report.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    summary.report.outcomes = std::move(run.outcomes);
    KeepEarlierResults(summary.report.outcomes, earlier);
    summary.report.stopped = run.stopped;
    summary.workers = run.workers;
    summary.peakEstimate = run.peakEstimate;

    reserve.reset();  // its room is the report's now
    KeepEarlierReports(out);
    summary.reportFiles = WriteReports(summary.report);
    if (summary.reportFiles.html) summary.reportHtml = out / PathFromUtf8(kReportHtmlName);
    const TReportCounts counts = CountOutcomes(summary.report.outcomes);
    if (!summary.reportFiles.csv || !summary.reportFiles.html)
        summary.message = ReportNotWrittenMessage(Shown(out), summary.reportFiles.error);
    const bool allSaved = counts.saved == summary.report.outcomes.size();
    summary.exitStatus = allSaved && summary.message.empty()              ? kBatchAllSaved
                         : counts.saved == 0 && !summary.reportFiles.html ? kBatchNothingDone
                                                                          : kBatchNeedsAttention;
    return summary;
}

}  // namespace corvantis
