// The batch's report: one line per photo, those that need attention first, as one
// self-contained HTML page (thumbnails embedded, no script) and as CSV for a spreadsheet.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/batch_photo.h"

namespace corvantis {

inline constexpr const char* kReportHtmlName = "报告.html";
inline constexpr const char* kReportCsvName = "报告.csv";

struct TBatchReport {
    std::vector<TPhotoOutcome> outcomes;  // every job's; those never started are counted only
    std::filesystem::path outFolder;
    std::string startedAt;  // local time, as text
    double seconds = 0;     // how long the batch took
    bool stopped = false;   // stopped before every photo was started
};

struct TReportCounts {
    std::size_t saved = 0, withHints = 0, refused = 0, failed = 0, skipped = 0, notProcessed = 0;
    std::size_t Finished() const { return saved + refused + failed + skipped; }
    std::size_t NeedAttention() const { return refused + failed + skipped; }
};
TReportCounts CountOutcomes(const std::vector<TPhotoOutcome>& outcomes);

// The result column's words: 已保存, 已保存（请看提示）, 不合格, 保存失败, 已跳过, 未处理. Only
// hints (what may get the photo refused) ask to be looked at; notes (the 备注 column) never do.
std::string StatusWords(const TPhotoOutcome& outcome);
// The finished photos, those that need attention first (not saved, then skipped, then saved with
// hints, then saved), each group in the jobs' order.
std::vector<const TPhotoOutcome*> AttentionOrder(const std::vector<TPhotoOutcome>& outcomes);
// One line: how many were saved, and how many need attention.
std::string SummaryText(const TBatchReport& report);

std::string ReportHtml(const TBatchReport& report, bool withThumbnails = true);
// UTF-8 with a byte-order mark, comma-separated, CRLF line ends, every cell quoted; a cell that
// would start a formula is prefixed with '.
std::string ReportCsv(const TBatchReport& report);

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
