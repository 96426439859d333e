// A whole batch: the output folder, the photos, the run and the report, for the batch program
// and for the window alike.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "batch/report.h"
#include "batch/batch_runner.h"

namespace corvantis {

struct TBatchRequest {
    std::vector<std::filesystem::path> inputs;  // photos and folders
    std::optional<std::filesystem::path> out;   // else kDefaultOutputFolderName beside the first
                                                // input
    int jobs = 0;                               // 0: one per core
    bool recursive = false;
    bool overwrite = false;
    std::optional<TBackdrop> background;  // every photo put on this colour
    std::filesystem::path programFolder;  // where the cascades and the detector module are
    std::uint64_t memoryBudget = kBatchMemoryBudget;
    // Who the report is for: the window's user never reads of the console program's options.
    TBatchAudience audience = TBatchAudience::Console;
};

// 0 every photo saved, 1 some need attention, 2 nothing could be done.
enum TBatchExit { kBatchAllSaved = 0, kBatchNeedsAttention = 1, kBatchNothingDone = 2 };

struct TBatchSummary {
    int exitStatus = kBatchNothingDone;
    std::string message;  // why nothing could be done, or that the report could not be written
    std::filesystem::path outFolder;
    std::filesystem::path reportHtml;  // empty when it was not written
    TBatchReport report;
    TReportFiles reportFiles;
    int workers = 0;
    std::uint64_t peakEstimate = 0;
};

struct TBatchCallbacks {
    // Once the photos are known, before the first is started.
    std::function<void(std::size_t total, const std::filesystem::path& outFolder)> started;
    // After each photo (from the workers' threads, one call at a time).
    std::function<void(const TBatchProgress&, const TPhotoOutcome&)> progress;
};

// Runs the batch; once stop is set no further photo is started and the report is written for the
// photos finished. An output folder that cannot be made or written, missing detection files or
// no photo at all leave nothing behind (a folder made for the batch is removed again).
TBatchSummary RunBatch(const TBatchRequest& request, const std::atomic<bool>& stop,
                       const TBatchCallbacks& callbacks = {});

}  // namespace corvantis
