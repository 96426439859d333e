#include "core/faces/photo_threads.h"

#include <algorithm>
#include <atomic>

#include "core/faces/vision_module.h"
#include "core/faces/face_detector.h"

namespace corvantis {
namespace {

std::atomic<int> photoThreads{0};

}  // namespace

int PhotoThreads() { return photoThreads.load(); }

TPhotoThreadsLimit::TPhotoThreadsLimit(const std::filesystem::path& detectorDirectory,
                                       int threads)
    : before_(photoThreads.exchange(std::max(0, threads))),
      setModuleThreads_(FindDetectorModuleEntry(detectorDirectory, kSetThreadsName)) {
    if (setModuleThreads_)
        moduleBefore_ =
            reinterpret_cast<TCorvantisSetThreads>(setModuleThreads_)(std::max(0, threads));
}

TPhotoThreadsLimit::~TPhotoThreadsLimit() {
    if (setModuleThreads_) reinterpret_cast<TCorvantisSetThreads>(setModuleThreads_)(moduleBefore_);
    photoThreads.store(before_);
}

int ThreadsPerPhoto(int cores, int workers) {
    // No more than one per photo when the photos outnumber the cores; a share left over by the
    // division stays unused rather than making some photos' work wait on others'.
    if (cores <= 0 || workers <= 0) return 1;
    return std::max(1, cores / workers);
}

}  // namespace corvantis
