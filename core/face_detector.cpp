#include "face_detector.h"

#include "file_io.h"

#include <algorithm>
#include <stdexcept>

#include <opencv2/core/persistence.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

namespace corvantis {

namespace {
constexpr int kMinimumWindow = 20;
}  // namespace

struct TFaceDetector::TImpl {
    std::filesystem::path directory;
    std::string cascadeText;  // the file as read once; the classifier is rebuilt from it
    cv::CascadeClassifier cascade;
    cv::Size seen;  // the largest width and height this classifier has searched
    bool loaded = false;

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

TFaceDetector::TFaceDetector(std::filesystem::path cascadeDirectory)
    : impl_(std::make_unique<TImpl>()) {
    impl_->directory = std::move(cascadeDirectory);
}

TFaceDetector::~TFaceDetector() = default;

bool TFaceDetector::IsLoaded() const { return impl_->loaded; }

bool TFaceDetector::EnsureLoaded() {
    if (impl_->loaded) return true;
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(impl_->directory / kCascadeFileName, bytes)) return false;
    impl_->cascadeText.assign(bytes.begin(), bytes.end());
    try {
        impl_->loaded = impl_->Build();
    } catch (const cv::Exception&) {
        impl_->loaded = false;  // an unreadable or damaged file is the same as a missing one
    }
    if (!impl_->loaded) impl_->cascadeText.clear();
    return impl_->loaded;
}

std::vector<TFaceBox> TFaceDetector::Detect(const TRgbRaster& photo, int minimumWindow) {
    std::vector<cv::Rect> found;
    try {
        // The detector works on grey; converting R, G, B here gives the very grey it would make
        // from OpenCV's own B, G, R load of the file, without a second decode or a copy.
        const cv::Mat rgb(photo.Height(), photo.Width(), CV_8UC3,
                          const_cast<std::uint8_t*>(photo.Data()), photo.RowBytes());
        cv::Mat grey;
        cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
        impl_->PrepareFor(grey.size());
        impl_->cascade.detectMultiScale(grey, found, 1.1, 2, cv::CASCADE_DO_CANNY_PRUNING,
                                        cv::Size(minimumWindow, minimumWindow), cv::Size());
    } catch (const cv::Exception& e) {
        throw std::runtime_error(e.what());
    }
    std::vector<TFaceBox> faces;
    for (const cv::Rect& r : found) faces.push_back({r.x, r.y, r.width, r.height});
    return faces;
}

std::optional<std::vector<TFaceBox>> TFaceDetector::DetectFaces(const TRgbRaster& photo) {
    if (!EnsureLoaded()) return std::nullopt;
    return Detect(photo, kMinimumWindow);
}

std::optional<int> TFaceDetector::CountFaces(const TRgbRaster& photo) {
    const auto faces = DetectFaces(photo);
    if (!faces) return std::nullopt;
    return static_cast<int>(faces->size());
}

// Each scale is searched independently, and the grouping afterwards only ever merges groups
// as detections are added; a group that is large enough in the large-window search is
// therefore large enough in the full one, and the full search keeps at least one face.
std::optional<bool> TFaceDetector::FindsAFace(const TRgbRaster& photo) {
    if (!EnsureLoaded()) return std::nullopt;
    const int shortSide = std::min(photo.Width(), photo.Height());
    const int largeWindow = shortSide / 8;
    if (largeWindow > 2 * kMinimumWindow && !Detect(photo, largeWindow).empty()) return true;
    return !Detect(photo, kMinimumWindow).empty();
}

}  // namespace corvantis
