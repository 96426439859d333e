#include "batch/batch_runner.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/files/file_io.h"
#include "core/session/export.h"
#include "core/session/intake.h"
#include "core/picture/jpeg_codec.h"
#include "core/picture/jpeg_header.h"
#include "core/session/user_interface.h"

namespace corvantis {
namespace {

// Measured peaks (intake with the face search of a photo without a face, the worst case): 177 MB
// for 12 megapixels, 872 MB for 64; beside them the file's bytes while it is decoded.
constexpr std::uint64_t kBytesPerPixel = 14;
constexpr std::uint64_t kPhotoOverhead = 16u << 20;

}  // namespace

std::uint64_t EstimatePhotoMemory(std::optional<TSize> picture, std::uint64_t fileBytes) {
    std::uint64_t pixels = static_cast<std::uint64_t>(kMaxPhotoPixels);
    // A picture beyond the limit is refused before its pixels exist.
    if (picture && PhotoSizeAllowed(picture->width, picture->height))
        pixels = static_cast<std::uint64_t>(picture->width) *
                 static_cast<std::uint64_t>(picture->height);
    else if (picture)
        pixels = 0;
    return kPhotoOverhead + pixels * kBytesPerPixel + std::min(fileBytes, kMaxPhotoFileBytes);
}

std::uint64_t EstimatePhotoMemory(const std::filesystem::path& path) {
    std::vector<std::uint8_t> start;
    std::uint64_t size = 0;
    if (ReadFileStart(path, start, kJpegHeaderBytes, &size) != TReadResult::Read)
        return kPhotoOverhead;
    // Not a JPEG at all: refused on its first two bytes.
    if (start.size() < 2 || start[0] != 0xFF || start[1] != 0xD8) return kPhotoOverhead;
    return EstimatePhotoMemory(JpegFrameSize(start), size);
}

TMemoryBudget::TMemoryBudget(std::uint64_t total) : total_(std::max<std::uint64_t>(total, 1)) {}

std::optional<std::uint64_t> TMemoryBudget::Acquire(std::uint64_t amount,
                                                    const std::atomic<bool>& stop) {
    amount = std::min(amount, total_);
    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = nextTicket_++;
    ++waiting_;
    changed_.notify_all();
    for (;;) {
        if (stop) {
            --waiting_;
            // The turn passes on; a later ticket may be waiting for it.
            if (ticket == serving_)
                ++serving_;
            else
                abandoned_.push_back(ticket);
            SkipAbandoned();
            changed_.notify_all();
            return std::nullopt;
        }
        if (ticket == serving_ && used_ + amount <= total_) break;
        // Stop is a flag of the caller's: looked at again every so often.
        changed_.wait_for(lock, std::chrono::milliseconds(50));
    }
    --waiting_;
    used_ += amount;
    peak_ = std::max(peak_, used_);
    ++serving_;
    SkipAbandoned();
    changed_.notify_all();
    return amount;
}

void TMemoryBudget::SkipAbandoned() {
    for (auto found = std::find(abandoned_.begin(), abandoned_.end(), serving_);
         found != abandoned_.end();
         found = std::find(abandoned_.begin(), abandoned_.end(), serving_)) {
        abandoned_.erase(found);
        ++serving_;
    }
}

void TMemoryBudget::Release(std::uint64_t amount) {
    {
        const std::lock_guard lock(mutex_);
        used_ -= std::min(amount, used_);
    }
    changed_.notify_all();
}

std::size_t TMemoryBudget::Waiting() const {
    const std::lock_guard lock(mutex_);
    return waiting_;
}

bool TMemoryBudget::AwaitWaiting(std::size_t count, std::chrono::milliseconds patience) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, patience, [&] { return waiting_ >= count; });
}

std::uint64_t TMemoryBudget::Peak() const {
    const std::lock_guard lock(mutex_);
    return peak_;
}

int DefaultWorkerCount() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void DescribeExistingResult(TPhotoOutcome& outcome) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Only a regular file in the output folder: a link there is not followed.
    if (outcome.output.empty() || !fs::is_regular_file(fs::symlink_status(outcome.output, error)))
        return;
    const std::uintmax_t size = fs::file_size(outcome.output, error);
    if (error || size == 0) return;
    std::vector<std::uint8_t> bytes;
    std::string code;
    // A result is small; a large file there is no result of a batch, and has no code.
    if (ReadRegularFile(outcome.output, bytes, kMaxUploadBytes * 4) == TReadResult::Read &&
        bytes.size() >= kTrailerDigits) {
        code.assign(bytes.end() - static_cast<std::ptrdiff_t>(kTrailerDigits), bytes.end());
        if (!std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }))
            code.clear();
    }
    outcome.code = code;
    outcome.jpegBytes = static_cast<std::size_t>(size) - code.size();
}

TRunResult RunPhotoJobs(
    const std::vector<TPhotoJob>& jobs, const TRunSettings& settings, const std::atomic<bool>& stop,
    const std::function<void(const TBatchProgress&, const TPhotoOutcome&)>& progress) {
    TRunResult run;
    run.outcomes.resize(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        run.outcomes[i].input = jobs[i].input;
        run.outcomes[i].output = jobs[i].output;
        run.outcomes[i].reason = kNotProcessedReason;
    }
    const int wanted = settings.workers > 0 ? settings.workers : DefaultWorkerCount();
    run.workers =
        static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(wanted), jobs.size()));
    TMemoryBudget budget(settings.memoryBudget);
    TTrailerCodes codes;
    std::atomic<std::size_t> next{0};
    std::mutex reporting;
    std::size_t done = 0;
    const auto start = std::chrono::steady_clock::now();

    auto process = [&](TBatchWorker& worker, std::size_t index) {
        TPhotoOutcome outcome;
        const TPhotoJob& job = jobs[index];
        if (!job.folderProblem.empty()) {
            // A folder that could not be read: its line says so, its photos are not known.
            outcome.input = job.input;
            outcome.status = TPhotoStatus::Skipped;
            outcome.reason = job.folderProblem;
            return outcome;
        }
        const auto granted = budget.Acquire(
            EstimatePhotoMemory(job.input) + (settings.photo.background ? kReplacementMemory : 0),
            stop);
        if (!granted) return outcome;
        try {
            outcome = worker.Process(job, codes, settings.photo);
        } catch (const std::exception& e) {
            // Whatever went wrong with this photo, the others go on.
            outcome = {};
            outcome.input = job.input;
            outcome.output = job.output;
            outcome.status = TPhotoStatus::Failed;
            outcome.reason = DefaultErrorText(e.what());
        }
        budget.Release(*granted);
        if (outcome.status == TPhotoStatus::Skipped && outcome.reason == kOutputExistsReason)
            DescribeExistingResult(outcome);
        TrimHeap();
        return outcome;
    };
    auto work = [&] {
        // No exception leaves a worker's thread: it would end the whole program.
        try {
            TBatchWorker worker(settings.programDirectory);
            for (;;) {
                if (stop) return;
                const std::size_t index = next.fetch_add(1);
                if (index >= jobs.size()) return;
                TPhotoOutcome outcome = process(worker, index);
                if (outcome.status == TPhotoStatus::NotProcessed) return;  // stopped while waiting
                const std::lock_guard lock(reporting);
                run.outcomes[index] = std::move(outcome);
                ++done;
                if (!progress) continue;
                TBatchProgress p;
                p.done = done;
                p.total = jobs.size();
                p.elapsedSeconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                p.remainingSeconds =
                    p.elapsedSeconds * static_cast<double>(p.total - p.done) / double(p.done);
                try {
                    progress(p, run.outcomes[index]);
                } catch (...) {
                    // What is shown of a photo is not worth the batch.
                }
            }
        } catch (...) {
            // The photos this thread did not finish stay NotProcessed, and are reported so.
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < run.workers; ++i) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();
    run.peakEstimate = budget.Peak();
    run.stopped = done < jobs.size();
    return run;
}

}  // namespace corvantis
