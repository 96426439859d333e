// The program's OpenCV part (the face and eye cascades, GrabCut, the person separation model)
// lives in a module beside the program, loaded when the first photo is opened: OpenCV's libraries take longer to load than the whole window takes to show.
// The module's entry points are plain C, so that no C++ object or exception crosses between
// separately built binaries.
#pragma once

#include <cstddef>

#ifdef _WIN32
#define CORVANTIS_DETECTOR_EXPORT extern "C" __declspec(dllexport)
#else
#define CORVANTIS_DETECTOR_EXPORT extern "C" __attribute__((visibility("default")))
#endif

extern "C" {

struct TCorvantisDetector;

// Called once for each object found.
typedef void (*TCorvantisFaceSink)(void* context, int x, int y, int width, int height);

// What one search looks for, and where.
struct TCorvantisSearch {
    int left, top, width, height;  // the part of the picture searched
    int minimumWindow;             // smallest object, in pixels
    int minimumNeighbours;         // detections that must agree (2 for faces)
    int cannyPruning;              // 1 to skip windows with too few edges
    // 1 to stop once the largest windows searched so far give an object: the answer to "is there
    // one" is the same as the full search's, and only what was found by then is reported.
    int stopAtFirst;
};

// A detector for the cascade given as the text of its XML file; null when it cannot be read or
// is damaged (a feature, node or rectangle that points outside what the cascade holds).
typedef TCorvantisDetector* (*TCorvantisDetectorCreate)(const char* cascade, std::size_t length);

// Searches a picture of packed R, G, B rows, with scale factor 1.1. Returns 0, or -1 with a
// message in error; either way the detector can search again.
typedef int (*TCorvantisDetectorDetect)(TCorvantisDetector* detector, const unsigned char* rgb,
                                        int width, int height, std::size_t rowBytes,
                                        const TCorvantisSearch* search, TCorvantisFaceSink sink,
                                        void* context, char* error, std::size_t errorCapacity);

// Gives the working memory of earlier searches back.
typedef void (*TCorvantisDetectorRelease)(TCorvantisDetector* detector);

typedef void (*TCorvantisDetectorDestroy)(TCorvantisDetector* detector);

// Writes a part of a picture of packed R, G, B rows, reduced by area averaging to outWidth x
// outHeight, to out (packed rows). Returns 0, or -1 with a message in error.
typedef int (*TCorvantisReduce)(const unsigned char* rgb, int width, int height,
                                std::size_t rowBytes, int left, int top, int regionWidth,
                                int regionHeight, unsigned char* out, int outWidth, int outHeight,
                                char* error, std::size_t errorCapacity);

// Separates foreground from background in a picture of packed R, G, B rows (GrabCut). labels
// holds one byte per pixel, row by row: 0 background, 1 foreground, 2 probably background, 3
// probably foreground; the seeds it holds on entry are replaced by the answer (0..3 as well).
// Returns 0, or -1 with a message in error.
typedef int (*TCorvantisSegment)(const unsigned char* rgb, int width, int height,
                                 int iterations, unsigned char* labels, char* error,
                                 std::size_t errorCapacity);

// The person separation model (an ONNX network taking 1 x 3 x 256 x 256 R, G, B in [0, 1] and
// answering 1 x 1 x 256 x 256 confidences), read from the bytes of its file once.
struct TCorvantisSeparator;

// A separator for the model given as the bytes of its file; null when it cannot be read, with a
// message in error.
typedef TCorvantisSeparator* (*TCorvantisSeparatorCreate)(const unsigned char* model,
                                                          std::size_t length, char* error,
                                                          std::size_t errorCapacity);

// How sure the model is that each pixel of a picture of packed R, G, B rows (an area around a
// person) belongs to the person: one byte per pixel written to out, row by row, width x height,
// 0 background .. 255 person. refine 0 gives the model's own confidence; refine 1 refines it
// by GrabCut (on a copy reduced to a few hundred pixels, seeded from the confidence, with a
// fixed random state: the same picture always gives the same answer). Returns 0, or -1 with a
// message in error. A separator serves one call at a time; calls from several threads wait.
typedef int (*TCorvantisSeparatorSeparate)(TCorvantisSeparator* separator,
                                           const unsigned char* rgb, int width, int height,
                                           std::size_t rowBytes, int refine, unsigned char* out,
                                           char* error, std::size_t errorCapacity);

typedef void (*TCorvantisSeparatorDestroy)(TCorvantisSeparator* separator);
}

namespace corvantis {

inline constexpr const char* kDetectorCreateName = "corvantis_detector_create";
inline constexpr const char* kDetectorDetectName = "corvantis_detector_search";
inline constexpr const char* kDetectorReleaseName = "corvantis_detector_release";
inline constexpr const char* kDetectorDestroyName = "corvantis_detector_destroy";
inline constexpr const char* kReduceName = "corvantis_reduce";
inline constexpr const char* kSegmentName = "corvantis_segment";
inline constexpr const char* kSeparatorCreateName = "corvantis_separator_create";
inline constexpr const char* kSeparatorSeparateName = "corvantis_separator_separate";
inline constexpr const char* kSeparatorDestroyName = "corvantis_separator_destroy";

}  // namespace corvantis
