// The photos of a batch on several threads at once, each thread with its own detectors, the
// memory the photos in progress may take held within a budget whatever the number of threads.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "batch/batch_photo.h"
#include "core/picture/raster.h"

namespace corvantis {

// What the photos in progress may take together (by their estimates): with the program itself,
// a batch stays within 3 GB on any number of cores. One 64-megapixel photo takes about 0.9 GB.
inline constexpr std::uint64_t kBatchMemoryBudget = std::uint64_t{2} << 30;

// The most a photo takes while it is opened, framed and saved, measured: the file's bytes, about
// 14 bytes a pixel (the pixels, the grey copy and the face search's pyramid) and a little more.
// A picture whose size is not known counts as the largest the decoder takes.
std::uint64_t EstimatePhotoMemory(std::optional<TSize> picture, std::uint64_t fileBytes);
// The same from the file's first bytes; little for a file that cannot be read at all.
std::uint64_t EstimatePhotoMemory(const std::filesystem::path& path);
// What replacing a photo's background adds at most, whatever its size (only the area around the
// head is separated): replacement_eval measures under 20 MB on photos up to 12.6 MP.
inline constexpr std::uint64_t kReplacementMemory = std::uint64_t{64} << 20;

// A share of memory handed out first come, first served: a request waits until it is the oldest
// one and enough is free. A request for more than the whole budget takes the whole budget.
class TMemoryBudget {
  public:
    explicit TMemoryBudget(std::uint64_t total);
    // The amount granted (what Release must be given), or no value when stop was set while waiting.
    std::optional<std::uint64_t> Acquire(std::uint64_t amount, const std::atomic<bool>& stop);
    void Release(std::uint64_t amount);
    // The most that was handed out at once.
    std::uint64_t Peak() const;
    // How many requests are in Acquire, waiting for their turn or for room.
    std::size_t Waiting() const;
    // Waits until at least count requests are waiting; false when patience ran out first.
    bool AwaitWaiting(std::size_t count, std::chrono::milliseconds patience);

  private:
    // Passes the turn over requests that gave up waiting.
    void SkipAbandoned();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t total_;
    std::uint64_t used_ = 0;
    std::uint64_t peak_ = 0;
    std::uint64_t nextTicket_ = 0;
    std::uint64_t serving_ = 0;
    std::size_t waiting_ = 0;
    std::vector<std::uint64_t> abandoned_;
};

struct TBatchProgress {
    std::size_t done = 0;   // photos finished
    std::size_t total = 0;  // photos in the batch
    double elapsedSeconds = 0;
    std::optional<double> remainingSeconds;  // once a photo is finished
};

struct TRunSettings {
    std::filesystem::path programDirectory;  // where the cascades and the detector module are
    int workers = 0;                         // 0: one per core
    std::uint64_t memoryBudget = kBatchMemoryBudget;
    TPhotoOptions photo;
};

struct TRunResult {
    std::vector<TPhotoOutcome> outcomes;  // one per job, in the jobs' order
    int workers = 0;                      // threads that ran
    std::uint64_t peakEstimate = 0;       // the most the photos in progress took at once
    bool stopped = false;                 // stop was set before every photo was started
};

// The digits of the code behind a result's JPEG data.
inline constexpr std::size_t kTrailerDigits = 9;

// A photo skipped because its result exists: the result as it can be read back, its code (its
// last nine digits) and its size (jpegBytes and code together), where it is a regular file.
void DescribeExistingResult(TPhotoOutcome& outcome);

// One thread per core (at least one).
int DefaultWorkerCount();

// Processes every job; once stop is set no further photo is started, those in progress are
// finished, and the others are left NotProcessed. progress is called (one call at a time) after
// each photo with what it gave.
TRunResult RunPhotoJobs(
    const std::vector<TPhotoJob>& jobs, const TRunSettings& settings, const std::atomic<bool>& stop,
    const std::function<void(const TBatchProgress&, const TPhotoOutcome&)>& progress = {});

}  // namespace corvantis
