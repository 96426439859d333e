// The module that runs OpenCV's Haar cascades and the person separation model; see
// vision_module.h.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <opencv2/core/persistence.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/faces/vision_module.h"

namespace {

constexpr double kScaleFactor = 1.1;
// The grouping OpenCV's own search ends with.
constexpr double kGroupEps = 0.2;
// Layers of the scale pyramid searched together, in pixels: OpenCV keeps about nine bytes per
// layer pixel, and a picture's layers add up to almost six times its own size.
constexpr double kBandPixels = 8.0 * 1024 * 1024;

// OpenCV reads a cascade as it is, trusting every index and rectangle in it: a damaged one makes
// the search read and write outside its tables. This checks the indices and rectangles; it is no
// guarantee (fuzzing found cascades that pass it and still crash OpenCV's parser or search), which
// is why the program only ever hands over the very file its build recorded (TFaceDetector).
bool IsSoundHaarCascade(const cv::FileNode& root) {
    if ((std::string)root["stageType"] != "BOOST" || (std::string)root["featureType"] != "HAAR")
        return false;
    const int windowWidth = (int)root["width"];
    const int windowHeight = (int)root["height"];
    if (windowWidth <= 0 || windowHeight <= 0 || windowWidth > 1000 || windowHeight > 1000)
        return false;
    const cv::FileNode params = root["featureParams"];
    if (params.empty() || (int)params["maxCatCount"] != 0) return false;

    const cv::FileNode features = root["features"];
    if (!features.isSeq() || features.size() == 0) return false;
    for (const cv::FileNode& feature : features) {
        const cv::FileNode rects = feature["rects"];
        const bool tilted = (int)feature["tilted"] != 0;
        if (!rects.isSeq() || rects.size() == 0 || rects.size() > 3) return false;
        for (const cv::FileNode& rect : rects) {
            if (!rect.isSeq() || rect.size() != 5) return false;
            // In 64 bits: the sums of absurd values must not wrap around.
            const long long x = (int)rect[0], y = (int)rect[1], w = (int)rect[2], h = (int)rect[3];
            if (x < 0 || y < 0 || w < 0 || h < 0) return false;
            const bool inside = tilted ? x - h >= 0 && x + w <= windowWidth &&
                                             y + w + h <= windowHeight
                                       : x + w <= windowWidth && y + h <= windowHeight;
            if (!inside) return false;
        }
    }
    const int featureCount = static_cast<int>(features.size());

    const cv::FileNode stages = root["stages"];
    if (!stages.isSeq() || stages.size() == 0) return false;
    for (const cv::FileNode& stage : stages) {
        const cv::FileNode trees = stage["weakClassifiers"];
        if (!trees.isSeq() || trees.size() == 0) return false;
        for (const cv::FileNode& tree : trees) {
            const cv::FileNode nodes = tree["internalNodes"];
            const cv::FileNode leaves = tree["leafValues"];
            if (!nodes.isSeq() || !leaves.isSeq() || nodes.size() == 0 || nodes.size() % 4 != 0)
                return false;
            const int nodeCount = static_cast<int>(nodes.size() / 4);
            const int leafCount = static_cast<int>(leaves.size());
            // OpenCV reads single-node trees as pairs of leaves, tree after tree.
            if (nodeCount == 1 && leafCount != 2) return false;
            for (int n = 0; n < nodeCount; ++n) {
                const int children[2] = {(int)nodes[4 * n], (int)nodes[4 * n + 1]};
                const int featureIndex = (int)nodes[4 * n + 2];
                if (featureIndex < 0 || featureIndex >= featureCount) return false;
                for (const int child : children) {
                    // Inner nodes point forward only (no loops); leaves are 0, -1, -2, ...
                    if (child > 0 ? child <= n || child >= nodeCount : -child >= leafCount)
                        return false;
                }
            }
        }
    }
    return true;
}

// The window sizes OpenCV's search tries on a picture of this size, smallest first, computed
// exactly as it computes them.
std::vector<cv::Size> SearchWindows(cv::Size window, cv::Size picture) {
    std::vector<cv::Size> windows;
    for (double factor = 1;; factor *= kScaleFactor) {
        const float scale = static_cast<float>(factor);
        const cv::Size size(cvRound(window.width * scale), cvRound(window.height * scale));
        if (size.width > picture.width || size.height > picture.height) break;
        windows.push_back(size);
    }
    return windows;
}

}  // namespace

struct TCorvantisDetector {
    std::string cascadeText;  // kept, so that a fresh classifier can be built without the file
    cv::CascadeClassifier cascade;
    cv::Size seen;  // the largest width and height this classifier has searched

    bool Build() {
        cv::FileStorage storage(cascadeText, cv::FileStorage::READ | cv::FileStorage::MEMORY);
        cascade = cv::CascadeClassifier();
        seen = cv::Size();
        const cv::FileNode root = storage.getFirstTopLevelNode();
        return IsSoundHaarCascade(root) && cascade.read(root) && !cascade.empty();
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

    // OpenCV's multi-scale search, in bands of scales from the largest windows down, so that its
    // working buffer holds a few layers of the pyramid at a time instead of all of them. Each
    // scale is searched on its own and the grouping runs once over every raw detection, as in
    // OpenCV's single call; the detections are the same.
    std::vector<cv::Rect> Search(const cv::Mat& grey, const TCorvantisSearch& search) {
        const std::vector<cv::Size> all = SearchWindows(cascade.getOriginalWindowSize(), grey.size());
        std::vector<cv::Size> windows;
        for (const cv::Size& w : all)
            if (w.width >= search.minimumWindow && w.height >= search.minimumWindow)
                windows.push_back(w);
        std::vector<cv::Rect> raw, grouped;
        // The layer searched with a window is the picture shrunk by the window's scale.
        const double pictureArea = static_cast<double>(grey.cols) * grey.rows;
        auto layerArea = [&](const cv::Size& w) {
            return pictureArea * std::pow(double(all.front().width) / w.width, 2);
        };
        // A face large in the picture is the usual answer, so the first band of a search that may
        // stop early takes every window of at least an eighth of the picture's short side.
        const int largeWindow = std::min(grey.cols, grey.rows) / 8;
        std::size_t last = windows.size();
        while (last > 0) {
            // Largest windows first: their layers are the smallest.
            std::size_t first = last - 1;
            double layers = layerArea(windows[first]);
            const bool quickBand = search.stopAtFirst && last == windows.size() &&
                                   windows[first].width >= largeWindow;
            while (first > 0 && quickBand && windows[first - 1].width >= largeWindow) --first;
            while (first > 0 && !quickBand) {
                const double next = layerArea(windows[first - 1]);
                if (layers + next > kBandPixels) break;
                layers += next;
                --first;
            }
            PrepareFor(grey.size());
            std::vector<cv::Rect> band;
            cascade.detectMultiScale(grey, band, kScaleFactor, 0,
                                     search.cannyPruning ? cv::CASCADE_DO_CANNY_PRUNING : 0,
                                     windows[first], windows[last - 1]);
            raw.insert(raw.end(), band.begin(), band.end());
            last = first;
            if (search.stopAtFirst || last == 0) {
                grouped = raw;
                cv::groupRectangles(grouped, search.minimumNeighbours, kGroupEps);
                if (!grouped.empty() && search.stopAtFirst) break;
            }
        }
        // Boxes may reach past the picture's edges; OpenCV clips them to it.
        const cv::Rect picture(0, 0, grey.cols, grey.rows);
        std::vector<cv::Rect> clipped;
        for (const cv::Rect& r : grouped)
            if ((r & picture).area() > 0) clipped.push_back(r & picture);
        return clipped;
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

CORVANTIS_DETECTOR_EXPORT int corvantis_detector_search(TCorvantisDetector* detector,
                                                        const unsigned char* rgb, int width,
                                                        int height, std::size_t rowBytes,
                                                        const TCorvantisSearch* search,
                                                        TCorvantisFaceSink sink, void* context,
                                                        char* error, std::size_t errorCapacity) {
    try {
        // Only the part searched is turned grey. The detector works on grey; converting R, G, B
        // here gives the very grey it would make from OpenCV's own B, G, R load of the file,
        // without a second decode or a copy.
        const cv::Rect area = cv::Rect(search->left, search->top, search->width, search->height) &
                              cv::Rect(0, 0, width, height);
        if (area.area() == 0) return 0;
        const cv::Mat picture(height, width, CV_8UC3, const_cast<unsigned char*>(rgb), rowBytes);
        cv::Mat grey;
        cv::cvtColor(picture(area), grey, cv::COLOR_RGB2GRAY);
        for (const cv::Rect& r : detector->Search(grey, *search))
            sink(context, r.x + area.x, r.y + area.y, r.width, r.height);
        return 0;
    } catch (const std::exception& e) {
        CopyMessage(e.what(), error, errorCapacity);
    } catch (...) {
        CopyMessage("face detection failed", error, errorCapacity);
    }
    // Whatever OpenCV was left holding (a buffer it could not grow, say) goes with it.
    try {
        detector->Build();
    } catch (...) {
    }
    return -1;
}

CORVANTIS_DETECTOR_EXPORT void corvantis_detector_release(TCorvantisDetector* detector) {
    // What a picture of a few megapixels leaves is small; a fresh classifier costs more.
    constexpr int kKeptPixels = 4 * 1024 * 1024;
    if (detector->seen.area() <= kKeptPixels) return;
    try {
        detector->Build();
    } catch (...) {
    }
}

CORVANTIS_DETECTOR_EXPORT void corvantis_detector_destroy(TCorvantisDetector* detector) {
    delete detector;
}

CORVANTIS_DETECTOR_EXPORT int corvantis_reduce(const unsigned char* rgb, int width, int height,
                                               std::size_t rowBytes, int left, int top,
                                               int regionWidth, int regionHeight,
                                               unsigned char* out, int outWidth, int outHeight,
                                               char* error, std::size_t errorCapacity) {
    try {
        const cv::Rect area(left, top, regionWidth, regionHeight);
        if (area.area() <= 0 || (area & cv::Rect(0, 0, width, height)) != area || outWidth <= 0 ||
            outHeight <= 0) {
            CopyMessage("region outside the picture", error, errorCapacity);
            return -1;
        }
        const cv::Mat picture(height, width, CV_8UC3, const_cast<unsigned char*>(rgb), rowBytes);
        cv::Mat reduced(outHeight, outWidth, CV_8UC3, out);
        cv::resize(picture(area), reduced, reduced.size(), 0, 0, cv::INTER_AREA);
        return 0;
    } catch (const std::exception& e) {
        CopyMessage(e.what(), error, errorCapacity);
    } catch (...) {
        CopyMessage("reduction failed", error, errorCapacity);
    }
    return -1;
}

CORVANTIS_DETECTOR_EXPORT int corvantis_segment(const unsigned char* rgb, int width, int height,
                                                int iterations, unsigned char* labels,
                                                char* error, std::size_t errorCapacity) {
    try {
        if (width <= 0 || height <= 0) {
            CopyMessage("nothing to separate", error, errorCapacity);
            return -1;
        }
        // GrabCut models colours; the order of the channels does not matter to it.
        const cv::Mat picture(height, width, CV_8UC3, const_cast<unsigned char*>(rgb));
        cv::Mat mask(height, width, CV_8UC1, labels);
        cv::Mat background, foreground;
        cv::grabCut(picture, mask, cv::Rect(), background, foreground, iterations,
                    cv::GC_INIT_WITH_MASK);
        return 0;
    } catch (const std::exception& e) {
        CopyMessage(e.what(), error, errorCapacity);
    } catch (...) {
        CopyMessage("separation failed", error, errorCapacity);
    }
    return -1;
}

// --- The person separation ---------------------------------------------------------------------

namespace {

// The model's input and output side.
constexpr int kModelSide = 256;
// GrabCut works on a copy whose longer side is at most this.
constexpr int kRefineSide = 256;
constexpr int kRefineIterations = 3;
// Confidences beyond these are taken as sure; between them GrabCut decides.
constexpr float kSurePerson = 0.85f;
constexpr float kSureBackground = 0.15f;
// The fixed random state GrabCut's clustering starts from.
constexpr std::uint64_t kRefineSeed = 0x5EED5EEDu;

}  // namespace

struct TCorvantisSeparator {
    std::mutex busy;  // a network runs one picture at a time
    cv::dnn::Net net;

    // The model's confidence, 0..1, at the picture's size.
    cv::Mat Confidence(const cv::Mat& rgb) {
        cv::Mat input;
        const bool shrinking = rgb.cols >= kModelSide && rgb.rows >= kModelSide;
        cv::resize(rgb, input, cv::Size(kModelSide, kModelSide), 0, 0,
                   shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
        // Already R, G, B: no channels swapped.
        const cv::Mat blob = cv::dnn::blobFromImage(input, 1.0 / 255.0);
        cv::Mat answer;
        {
            std::lock_guard<std::mutex> lock(busy);
            net.setInput(blob);
            answer = net.forward().clone();
        }
        if (answer.total() != std::size_t(kModelSide) * kModelSide)
            throw std::runtime_error("the person separation model answered an unexpected size");
        const cv::Mat plane(kModelSide, kModelSide, CV_32F, answer.ptr<float>());
        cv::Mat confidence;
        cv::resize(plane, confidence, rgb.size(), 0, 0, cv::INTER_LINEAR);
        return confidence;
    }
};

namespace {

// The confidence refined by GrabCut on a reduced copy; 0 or 255 there, blended at the edges
// when enlarged back to the picture's size.
cv::Mat Refine(const cv::Mat& rgb, const cv::Mat& confidence) {
    const double scale = std::min(1.0, double(kRefineSide) / std::max(rgb.cols, rgb.rows));
    const cv::Size small(std::max(1, cvRound(rgb.cols * scale)), std::max(1, cvRound(rgb.rows * scale)));
    cv::Mat picture, sure;
    cv::resize(rgb, picture, small, 0, 0, cv::INTER_AREA);
    cv::resize(confidence, sure, small, 0, 0, cv::INTER_AREA);

    cv::Mat labels(small, CV_8UC1);
    int person = 0, background = 0;
    for (int y = 0; y < small.height; ++y) {
        const float* c = sure.ptr<float>(y);
        unsigned char* l = labels.ptr<unsigned char>(y);
        for (int x = 0; x < small.width; ++x) {
            l[x] = c[x] > kSurePerson       ? cv::GC_FGD
                   : c[x] < kSureBackground ? cv::GC_BGD
                   : c[x] >= 0.5f           ? cv::GC_PR_FGD
                                            : cv::GC_PR_BGD;
            (c[x] >= 0.5f ? person : background) += 1;
        }
    }
    cv::Mat refined;
    // GrabCut models each side with five colour clusters: a side with fewer pixels than that
    // (a picture that is all person or all background) has nothing to refine.
    constexpr int kEnough = 64;
    if (person >= kEnough && background >= kEnough) {
        cv::Mat backgroundModel, personModel;
        cv::theRNG().state = kRefineSeed;
        cv::grabCut(picture, labels, cv::Rect(), backgroundModel, personModel, kRefineIterations,
                    cv::GC_INIT_WITH_MASK);
        refined = (labels == cv::GC_FGD) | (labels == cv::GC_PR_FGD);
    } else {
        refined = sure >= 0.5f;
    }
    cv::Mat out;
    cv::resize(refined, out, rgb.size(), 0, 0, cv::INTER_LINEAR);
    return out;
}

}  // namespace

CORVANTIS_DETECTOR_EXPORT TCorvantisSeparator* corvantis_separator_create(
    const unsigned char* model, std::size_t length, char* error, std::size_t errorCapacity) {
    try {
        auto separator = std::make_unique<TCorvantisSeparator>();
        separator->net = cv::dnn::readNetFromONNX(reinterpret_cast<const char*>(model), length);
        if (separator->net.empty()) {
            CopyMessage("the person separation model holds no network", error, errorCapacity);
            return nullptr;
        }
        separator->net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        separator->net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
        return separator.release();
    } catch (const std::exception& e) {
        CopyMessage(e.what(), error, errorCapacity);
    } catch (...) {
        CopyMessage("the person separation model cannot be read", error, errorCapacity);
    }
    return nullptr;
}

CORVANTIS_DETECTOR_EXPORT int corvantis_separator_separate(TCorvantisSeparator* separator,
                                                           const unsigned char* rgb, int width,
                                                           int height, std::size_t rowBytes,
                                                           int refine, unsigned char* out,
                                                           char* error,
                                                           std::size_t errorCapacity) {
    try {
        if (width <= 0 || height <= 0) {
            CopyMessage("nothing to separate", error, errorCapacity);
            return -1;
        }
        const cv::Mat picture(height, width, CV_8UC3, const_cast<unsigned char*>(rgb), rowBytes);
        const cv::Mat confidence = separator->Confidence(picture);
        cv::Mat answer(height, width, CV_8UC1, out);
        if (refine)
            Refine(picture, confidence).copyTo(answer);
        else
            confidence.convertTo(answer, CV_8U, 255.0);
        return 0;
    } catch (const std::exception& e) {
        CopyMessage(e.what(), error, errorCapacity);
    } catch (...) {
        CopyMessage("person separation failed", error, errorCapacity);
    }
    return -1;
}

CORVANTIS_DETECTOR_EXPORT void corvantis_separator_destroy(TCorvantisSeparator* separator) {
    delete separator;
}
