// What the window says about a batch it runs: where the results will go before anything is
// written, and what was done once it ends.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "batch/batch.h"

namespace corvantis {

// A folder as the person should read it: whole from the root, with the system's separators, what
// in it is no text or a control character made visible (ShownPath).
std::string ShownFolder(const std::filesystem::path& folder);

// Asked before a batch starts: "将把 997 张照片的报名照和报告保存到：/home/…/报名照".
std::string BatchConfirmText(std::size_t photos, const std::filesystem::path& outFolder);

// For the window's status line once a batch ends: "批量处理：已保存 4 张，18 张需要处理；
// 报告：/home/…/报名照/报告.html"; empty when the batch did nothing (its message says why).
std::string BatchDoneText(const TBatchSummary& summary);

}  // namespace corvantis
