// corvantis-batch: a folder of photos becomes a folder of coded registration photos and a report
// that says which photos need a new one and why.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "batch/arguments.h"
#include "batch/batch.h"
#include "batch/console.h"
#include "batch/progress.h"
#include "core/files/path_text.h"
#include "core/session/user_interface.h"

using namespace corvantis;

namespace {

std::string Shown(const std::filesystem::path& path) { return ShownPath(path); }

}  // namespace

int main(int argc, char** argv) {
    const TParsedArguments parsed = ParseArguments(CommandLineArguments(argc, argv));
    // A wrong command line gets its message and the usage on the error stream, so redirected
    // output stays empty.
    if (!parsed.arguments) {
        WriteText(TStream::Error, ProgramMessage(parsed.error) + "\n\n" + UsageText());
        return kBatchNothingDone;
    }
    const TBatchArguments& arguments = *parsed.arguments;
    if (arguments.help) {
        WriteText(TStream::Out, UsageText());
        return kBatchAllSaved;
    }

    // Static, so that the flag StopOnInterrupt is given outlives main's frame.
    static std::atomic<bool> stop{false};
    StopOnInterrupt(stop);
    const bool terminal = IsTerminal(TStream::Out);
    bool barShown = false;
    bool stopAnnounced = false;
    // Blanks the bar's line and returns to its start. One column less than the terminal is written
    // (79 spaces for 80 columns), because filling the last one can move the cursor to the next
    // line, where '\r' no longer reaches the bar.
    auto clearBar = [&] {
        if (!barShown) return;
        std::string blank(1, '\r');
        blank.append(static_cast<std::size_t>(TerminalColumns() - 1), ' ').push_back('\r');
        WriteText(TStream::Out, blank);
        barShown = false;
    };

    TBatchRequest request;
    request.inputs = arguments.inputs;
    request.out = arguments.out;
    request.jobs = arguments.jobs;
    request.recursive = arguments.recursive;
    request.overwrite = arguments.overwrite;
    request.background = arguments.background;
    request.programFolder = ProgramFolder(argv[0]);
    request.audience = TBatchAudience::Console;
    // The callbacks share barShown and stopAnnounced, plain bools without a lock, so they rely on
    // being called one at a time and before main returns.
    TBatchCallbacks callbacks;
    callbacks.started = [&](std::size_t total, const std::filesystem::path& out) {
        if (arguments.quiet) return;
        WriteText(TStream::Out, StartedLine(total, Shown(out)) + "\n");
    };
    callbacks.progress = [&](const TBatchProgress& p, const TPhotoOutcome& o) {
        if (arguments.quiet) return;
        // An interrupt is announced with the next photo reported, and once; with quiet it is not
        // announced.
        if (stop && !stopAnnounced) {
            clearBar();
            WriteText(TStream::Out, std::string(kStoppingLine) + "\n");
            stopAnnounced = true;
        }
        if (!terminal) {
            WriteText(TStream::Out, ProgressPlainLine(p, o) + "\n");
            return;
        }
        // On a terminal the photos that need attention stay on the screen above the bar.
        if (o.status != TPhotoStatus::Saved) {
            // Without this the plain line would be written over the bar, whose end would show
            // behind a shorter text.
            clearBar();
            WriteText(TStream::Out, ProgressPlainLine(p, o) + "\n");
        }
        const int width = TerminalColumns() - 1;
        std::string line(1, '\r');
        line += ProgressBarLine(p, ShownPath(o.input.filename()), width);
        WriteText(TStream::Out, line);
        barShown = true;
    };

    const TBatchSummary summary = RunBatch(request, stop, callbacks);
    // The last bar is still on the screen here; the closing text or an error must not run into it.
    clearBar();
    // Where there are outcomes the summary is still printed, even if the exit status says nothing
    // was done.
    if (summary.exitStatus == kBatchNothingDone && summary.report.outcomes.empty()) {
        WriteText(TStream::Error, ProgramMessage(summary.message) + "\n");
        return summary.exitStatus;
    }
    std::string closing = SummaryText(summary.report) + "\n";
    for (const std::string& line : LeftOutLines(summary.report)) closing += line + "\n";
    if (!summary.reportHtml.empty()) closing += ReportLine(Shown(summary.reportHtml)) + "\n";
    // One photo skipped because its result existed is enough for the note; the reason's text is
    // compared, as KeepEarlierResults does.
    const bool existing = std::any_of(
        summary.report.outcomes.begin(), summary.report.outcomes.end(),
        [](const TPhotoOutcome& o) { return o.reason == kOutputExistsReason; });
    if (existing) closing += std::string(kNotOverwrittenLine) + "\n";
    WriteText(TStream::Out, closing);
    if (!summary.message.empty())
        WriteText(TStream::Error, ProgramMessage(summary.message) + "\n");
    return summary.exitStatus;
}
