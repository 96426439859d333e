/*
 * Builds the window's texts for a batch from its counts and paths. Both sentences show their path
 * through the same helper, so folder and report read alike.
 */
#include "batch/window_words.h"

#include <system_error>

#include "batch/report.h"
#include "core/files/path_text.h"
#include "core/session/user_interface.h"

namespace corvantis {

std::string ShownFolder(const std::filesystem::path& folder) {
    std::error_code error;
    // The error_code overload reports failure without throwing; the path is then shown as given.
    // Normalising is purely textual, so the folder need not exist yet.
    std::filesystem::path whole = std::filesystem::absolute(folder, error);
    if (error) whole = folder;
    return ShownPath(whole.lexically_normal());
}

std::string BatchConfirmText(std::size_t photos, const std::filesystem::path& outFolder) {
    return "将把 " + std::to_string(photos) + " 张照片的报名照和报告保存到：" +
           ShownFolder(outFolder);
}

std::string BatchDoneText(const TBatchSummary& summary) {
    if (summary.reportHtml.empty() && summary.report.outcomes.empty()) return {};
    const TReportCounts n = CountOutcomes(summary.report.outcomes);
    // Photos never started count as open too: 3 refused, 1 failed, 2 skipped and 4 not processed
    // make 10.
    const std::size_t open = n.NeedAttention() + n.notProcessed;
    std::string text = "批量处理";
    if (summary.report.stopped) text += "已停止";
    text += "：已保存 " + std::to_string(n.saved) + " 张";
    text += open ? "，" + std::to_string(open) + " 张需要处理" : std::string("，全部可以上传");
    if (!summary.reportHtml.empty()) text += "；报告：" + ShownFolder(summary.reportHtml);
    return text;
}

}  // namespace corvantis
