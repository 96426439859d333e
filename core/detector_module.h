// The face detector's OpenCV part lives in a module beside the program, loaded when the first
// photo is opened: OpenCV's libraries take longer to load than the whole window takes to show.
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

// Called once for each face found.
typedef void (*TCorvantisFaceSink)(void* context, int x, int y, int width, int height);

// A detector for the cascade given as the text of its XML file; null when it cannot be read.
typedef TCorvantisDetector* (*TCorvantisDetectorCreate)(const char* cascade, std::size_t length);

// Searches a picture of packed R, G, B rows for faces of at least minimumWindow pixels, with
// scale factor 1.1, two neighbours and Canny pruning. Returns 0, or -1 with a message in error.
typedef int (*TCorvantisDetectorDetect)(TCorvantisDetector* detector, const unsigned char* rgb,
                                        int width, int height, std::size_t rowBytes,
                                        int minimumWindow, TCorvantisFaceSink sink, void* context,
                                        char* error, std::size_t errorCapacity);

typedef void (*TCorvantisDetectorDestroy)(TCorvantisDetector* detector);
}

namespace corvantis {

inline constexpr const char* kDetectorCreateName = "corvantis_detector_create";
inline constexpr const char* kDetectorDetectName = "corvantis_detector_detect";
inline constexpr const char* kDetectorDestroyName = "corvantis_detector_destroy";

}  // namespace corvantis
