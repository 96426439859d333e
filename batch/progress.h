// What the batch shows while it runs: a bar on a terminal, plain lines elsewhere.
#pragma once

#include <string>
#include <string_view>

#include "batch/batch_runner.h"

namespace corvantis {

// Columns a UTF-8 text takes on a terminal: two for each wide (East Asian) character, none for
// combining marks, one for anything else.
int DisplayWidth(std::string_view utf8);
// The text cut to at most width columns, ending in "…" where it was cut.
std::string FitToWidth(std::string_view utf8, int width);
// 0:07, 12:34, 1:02:03.
std::string FormatDuration(double seconds);

// One terminal line of at most width columns: a bar, the count, the time left, the last file.
std::string ProgressBarLine(const TBatchProgress& progress, const std::string& file, int width);
// One plain line for a finished photo: count, result words, file and what needs doing.
std::string ProgressPlainLine(const TBatchProgress& progress, const TPhotoOutcome& outcome);

}  // namespace corvantis
