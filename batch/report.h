// The batch's report: at the top the counts by group and who must send a new photo, then one
// line per photo grouped by what it needs (a new photo, a look, nothing), as one self-contained
// HTML page (the pictures embedded, no script, a print view of the saved photos) and as CSV for
// a spreadsheet. A later batch into the same folder reads the CSV back for what it skips.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch_photo.h"
#include "batch/batch_words.h"
#include "batch/job_list.h"

namespace corvantis {

struct TBatchReport {
    std::vector<TPhotoOutcome> outcomes;  // every job's; those never started are counted only
    std::filesystem::path outFolder;
    std::string startedAt;  // local time, as text
    double seconds = 0;     // how long the batch took
    bool stopped = false;   // stopped before every photo was started
    TBatchAudience audience = TBatchAudience::Console;  // who it is written for
    std::vector<TLeftOutFolder> leftOut;  // subfolders whose photos were not taken
};

// The group a photo's line is in: its result's tier (or the tier an earlier report gave the
// result it skipped), a refusal as needing a new photo, a repeat of another photo as a look.
TRowGroup GroupOf(const TPhotoOutcome& outcome);

struct TReportCounts {
    std::size_t saved = 0, refused = 0, failed = 0, skipped = 0, notProcessed = 0;
    std::size_t groups[kRowGroupCount] = {};  // the finished photos by group
    std::size_t people = 0;  // photos in the batch (a folder that could not be read aside)
    std::size_t Group(TRowGroup g) const { return groups[static_cast<std::size_t>(g)]; }
    std::size_t Finished() const { return saved + refused + failed + skipped; }
    std::size_t NeedAttention() const { return refused + failed + skipped; }
};
TReportCounts CountOutcomes(const std::vector<TPhotoOutcome>& outcomes);

// The result column's words: the group's name (需要新照片, 请看一眼, 可以上传, 不是照片, 保存失败,
// 已跳过), 未处理 for a photo never started.
std::string StatusWords(const TPhotoOutcome& outcome);
// The finished photos in the groups' order (kRowGroups), each group in the jobs' order.
std::vector<const TPhotoOutcome*> AttentionOrder(const std::vector<TPhotoOutcome>& outcomes);
// The person a photo is of, as its file is named: its name without the extension.
std::string PersonName(const TPhotoOutcome& outcome);

// Who must send a new photo, and what photo to ask for.
struct TResend {
    std::string name;
    std::string ask;
    friend bool operator==(const TResend&, const TResend&) = default;
};
// The photos that need a new one (and the files that are no photo), in the report's order.
std::vector<TResend> ResendList(const std::vector<TPhotoOutcome>& outcomes);

// One line: how many photos are in which group.
std::string SummaryText(const TBatchReport& report);
// A line for each subfolder left out, worded for the report's reader.
std::vector<std::string> LeftOutLines(const TBatchReport& report);

std::string ReportHtml(const TBatchReport& report, bool withThumbnails = true);
// UTF-8 with a byte-order mark, comma-separated, CRLF line ends, every cell quoted, the hints of
// a cell on lines of their own; a cell that would start a formula is prefixed with '.
std::string ReportCsv(const TBatchReport& report);

// What an earlier report said of a result it listed.
struct TEarlierResult {
    std::optional<TTier> tier;
    std::vector<std::string> hints, notes;
    std::string ask;
    friend bool operator==(const TEarlierResult&, const TEarlierResult&) = default;
};
// The results an earlier report's CSV lists, by the result file's name as the report shows it;
// nothing for a file that is missing or no report of a batch.
std::map<std::string, TEarlierResult> ReadEarlierResults(const std::string& csv);
// Every photo skipped because its result exists gets what the earlier report said of that
// result, where it said something.
void KeepEarlierResults(std::vector<TPhotoOutcome>& outcomes,
                        const std::map<std::string, TEarlierResult>& earlier);

// Room kept free in the output folder from the start for reports without thumbnails on these
// jobs, so that a folder that fills up with photos still takes the report.
std::uint64_t ReportReserveBytes(const std::vector<TPhotoJob>& jobs);

struct TReportFiles {
    bool csv = false;
    bool html = false;
    bool thumbnails = false;  // the HTML has them (else it had no room for them)
    std::string error;        // the platform's words when a file could not be written
};
// Keeps the reports of an earlier batch in the output folder beside the new ones: 报告.html and
// 报告.csv become 报告-1.html and 报告-1.csv (-2, -3, ... where those are taken).
void KeepEarlierReports(const std::filesystem::path& outFolder);

// Writes 报告.csv and 报告.html into the output folder, each complete or not at all; the HTML
// without thumbnails when there is no room for them.
TReportFiles WriteReports(const TBatchReport& report);

}  // namespace corvantis
