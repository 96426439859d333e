// The module that runs OpenCV's Haar cascade; see detector_module.h.
#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <opencv2/core/persistence.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <string>

#include "detector_module.h"

struct TCorvantisDetector {
    std::string cascadeText;  // kept, so that a fresh classifier can be built without the file
    cv::CascadeClassifier cascade;
    cv::Size seen;  // the largest width and height this classifier has searched

    bool Build() {
        cv::FileStorage storage(cascadeText, cv::FileStorage::READ | cv::FileStorage::MEMORY);
        cascade = cv::CascadeClassifier();
        seen = cv::Size();
        return cascade.read(storage.getFirstTopLevelNode()) && !cascade.empty();
    }

    // OpenCV's classifier keeps its working buffer from search to search and only ever grows
    // it, to the widest width seen times the tallest height seen: a very wide picture followed
    // by a very tall one would ask for gigabytes. A fresh classifier serves a picture that is
    // wider but lower (or narrower but taller) than what the current one has searched.
    void PrepareFor(cv::Size size) {
        const bool within = size.width <= seen.width && size.height <= seen.height;
        const bool beyond = size.width >= seen.width && size.height >= seen.height;
        if (!within && !beyond) Build();
        seen = cv::Size(std::max(seen.width, size.width), std::max(seen.height, size.height));
    }
};

namespace {

void CopyMessage(const char* message, char* error, std::size_t capacity) {
    if (capacity == 0) return;
    std::strncpy(error, message, capacity - 1);
    error[capacity - 1] = '\0';
}

}  // namespace

CORVANTIS_DETECTOR_EXPORT TCorvantisDetector* corvantis_detector_create(const char* cascade,
                                                                        std::size_t length) {
    try {
        auto detector = std::make_unique<TCorvantisDetector>();
        detector->cascadeText.assign(cascade, length);
        if (detector->Build()) return detector.release();
    } catch (...) {
        // an unreadable or damaged cascade is the same as a missing one
    }
    return nullptr;
}

CORVANTIS_DETECTOR_EXPORT int corvantis_detector_detect(TCorvantisDetector* detector,
                                                        const unsigned char* rgb, int width,
                                                        int height, std::size_t rowBytes,
                                                        int minimumWindow, TCorvantisFaceSink sink,
                                                        void* context, char* error,
                                                        std::size_t errorCapacity) {
    try {
        // The detector works on grey; converting R, G, B here gives the very grey it would make
        // from OpenCV's own B, G, R load of the file, without a second decode or a copy.
        const cv::Mat picture(height, width, CV_8UC3, const_cast<unsigned char*>(rgb), rowBytes);
        cv::Mat grey;
        cv::cvtColor(picture, grey, cv::COLOR_RGB2GRAY);
        detector->PrepareFor(grey.size());
        std::vector<cv::Rect> found;
        detector->cascade.detectMultiScale(grey, found, 1.1, 2, cv::CASCADE_DO_CANNY_PRUNING,
                                           cv::Size(minimumWindow, minimumWindow), cv::Size());
        for (const cv::Rect& r : found) sink(context, r.x, r.y, r.width, r.height);
        return 0;
    } catch (const std::exception& e) {
        CopyMessage(e.what(), error, errorCapacity);
    } catch (...) {
        CopyMessage("face detection failed", error, errorCapacity);
    }
    return -1;
}

CORVANTIS_DETECTOR_EXPORT void corvantis_detector_destroy(TCorvantisDetector* detector) {
    delete detector;
}
