// How many threads the work on one photo may use. In the window one photo is worked on at a
// time, and its work spreads over every core (OpenCV's own loops, the head's separations side by
// side). A batch that works on a photo per core gives each photo its share of the cores instead:
// threads beyond the cores only wait for each other there (on the heap's lock, in OpenCV's
// pool), and under Wine, whose locks spin, they spin.
#pragma once

#include <filesystem>

namespace corvantis {

// The threads one photo's work may use: 0 for every core (the default), 1 for the thread it is
// worked on alone.
int PhotoThreads();

// While it lives, each photo's work uses at most `threads` threads (0: every core), OpenCV's
// loops in the detector module of `detectorDirectory` included; it restores what was before.
// For a batch: one lives while its photos are worked on.
class TPhotoThreadsLimit {
  public:
    TPhotoThreadsLimit(const std::filesystem::path& detectorDirectory, int threads);
    ~TPhotoThreadsLimit();
    TPhotoThreadsLimit(const TPhotoThreadsLimit&) = delete;
    TPhotoThreadsLimit& operator=(const TPhotoThreadsLimit&) = delete;

  private:
    int before_ = 0;
    void* setModuleThreads_ = nullptr;  // the module's entry point; null without the module
    int moduleBefore_ = 0;
};

// The threads each photo gets when `workers` photos are worked on at once on `cores` cores:
// the cores shared out, at least one (0 cores: unknown, one).
int ThreadsPerPhoto(int cores, int workers);

}  // namespace corvantis
