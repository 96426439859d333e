/*
 * Runs cascade searches, picture reduction and segmentation through one module loaded at run time.
 * These calls go through EnsureLoaded first, which checks the cascade file, opens the module and
 * creates a detector; even Reduce and Segment, which pass no detector on, therefore need a good
 * cascade. The face searches differ only in the arguments they give Search, which passes them to
 * the module and collects the boxes through CollectFace. No value means that loading failed, while
 * an error inside the module is thrown as std::runtime_error. FindDetectorModuleEntry stands
 * apart, with its own table of modules.
 */
#include "core/faces/face_detector.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <stdexcept>

#include "core/faces/vision_module.h"
#include "core/files/file_io.h"
#include "core/files/sha256.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace corvantis {
namespace {

constexpr int kMinimumWindow = 20;

// The one place that knows how each platform loads a module and finds its entry points.
class TModule {
  public:
    explicit TModule(const std::filesystem::path& path) {
#ifdef _WIN32
        handle_ = LoadLibraryW(path.c_str());
        // OpenCV's worker threads live in the module and outlast any one search: once loaded, it
        // stays until the process ends, or a worker waking after FreeLibrary runs unmapped code.
        HMODULE pinned = nullptr;
        // On Windows a module handle is the module's base address, so it can serve as the address
        // that names the module to pin.
        if (handle_)
            GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                               reinterpret_cast<LPCWSTR>(handle_), &pinned);
#else
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    }
    ~TModule() {
        if (!handle_) return;
#ifdef _WIN32
        FreeLibrary(static_cast<HMODULE>(handle_));
#else
        dlclose(handle_);
#endif
    }
    TModule(const TModule&) = delete;
    TModule& operator=(const TModule&) = delete;

    bool IsOpen() const { return handle_ != nullptr; }

    template <typename Function>
    Function Find(const char* name) const {
        if (!handle_) return nullptr;
#ifdef _WIN32
        return reinterpret_cast<Function>(
            reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name)));
#else
        return reinterpret_cast<Function>(dlsym(handle_, name));
#endif
    }

  private:
    void* handle_ = nullptr;
};

void CollectFace(void* context, int x, int y, int width, int height) {
    static_cast<std::vector<TFaceBox>*>(context)->push_back({x, y, width, height});
}

}  // namespace

struct TFaceDetector::TImpl {
    std::filesystem::path directory;
    std::string cascadeFileName;
    // The file that stopped the last load: empty before the first try and after a success.
    std::string missing;
    std::unique_ptr<TModule> module;
    TCorvantisDetectorCreate create = nullptr;
    TCorvantisDetectorDetect detect = nullptr;
    TCorvantisDetectorRelease release = nullptr;
    TCorvantisDetectorDestroy destroy = nullptr;
    TCorvantisReduce reduce = nullptr;
    TCorvantisSegment segment = nullptr;
    TCorvantisDetector* detector = nullptr;

    bool OpenModule() {
        if (create) return true;
        auto candidate = std::make_unique<TModule>(directory / kVisionModuleFileName);
        create = candidate->Find<TCorvantisDetectorCreate>(kDetectorCreateName);
        detect = candidate->Find<TCorvantisDetectorDetect>(kDetectorDetectName);
        release = candidate->Find<TCorvantisDetectorRelease>(kDetectorReleaseName);
        destroy = candidate->Find<TCorvantisDetectorDestroy>(kDetectorDestroyName);
        reduce = candidate->Find<TCorvantisReduce>(kReduceName);
        segment = candidate->Find<TCorvantisSegment>(kSegmentName);
        // All six or none: create is also the test for an open module, so it is cleared before
        // candidate goes and takes the library handle with it.
        if (!create || !detect || !release || !destroy || !reduce || !segment) {
            create = nullptr;
            return false;
        }
        module = std::move(candidate);
        return true;
    }

    ~TImpl() {
        // The body runs before module is destroyed, so destroy's code is still loaded.
        if (detector) destroy(detector);
    }
};

void* FindDetectorModuleEntry(const std::filesystem::path& directory, const char* name) {
    static std::mutex guard;
    // Never closed: OpenCV's worker threads live in the module.
    static auto* modules = new std::map<std::filesystem::path, std::unique_ptr<TModule>>();
    const std::lock_guard<std::mutex> lock(guard);
    // operator[] adds an empty entry for a new directory. A module that failed to open is kept but
    // tried again on the next call, so a file put in place later is found.
    auto& module = (*modules)[directory];
    if (!module || !module->IsOpen())
        module = std::make_unique<TModule>(directory / kVisionModuleFileName);
    // Null when the module did not open or has no such entry. A pointer found stays good after the
    // lock is released, since an open module is not replaced.
    return module->Find<void*>(name);
}

TFaceDetector::TFaceDetector(std::filesystem::path cascadeDirectory, std::string cascadeFileName)
    : impl_(std::make_unique<TImpl>()) {
    impl_->directory = std::move(cascadeDirectory);
    impl_->cascadeFileName = std::move(cascadeFileName);
}

TFaceDetector::~TFaceDetector() = default;

bool TFaceDetector::IsLoaded() const { return impl_->detector != nullptr; }

std::string TFaceDetector::MissingFile() const { return impl_->missing; }

std::string ExpectedCascadeDigest(const std::string& fileName) {
    if (fileName == kCascadeFileName) return CORVANTIS_CASCADE_SHA256;
    if (fileName == kEyeCascadeFileName) return CORVANTIS_EYE_CASCADE_SHA256;
    // Empty means no digest is known for this name, and EnsureLoaded then skips the comparison.
    return {};
}

bool TFaceDetector::EnsureLoaded() {
    if (impl_->detector) return true;
    std::vector<std::uint8_t> bytes;
    // Missing, too large to be a cascade (not even read), unreadable or damaged: all the same.
    impl_->missing = impl_->cascadeFileName;
    // The name was set before the first check, so an early return leaves the cascade's name
    // behind; only a module that will not open replaces it.
    if (!ReadWholeFile(impl_->directory / impl_->cascadeFileName, bytes, kMaxCascadeBytes))
        return false;
    // Not one byte different from what the build installed: OpenCV would parse anything else.
    const std::string expected = ExpectedCascadeDigest(impl_->cascadeFileName);
    if (!expected.empty() && Sha256Hex(bytes) != expected) return false;
    // Opened only after the cascade has passed, so a bad cascade is reported without loading
    // OpenCV.
    if (!impl_->OpenModule()) {
        impl_->missing = kVisionModuleFileName;
        return false;
    }
    impl_->detector = impl_->create(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // When create rejects the cascade, missing keeps naming it and the next call tries the load
    // again.
    if (impl_->detector) impl_->missing.clear();
    return impl_->detector != nullptr;
}

std::vector<TFaceBox> TFaceDetector::Search(const TRgbRaster& photo, TFaceBox region,
                                            int minimumWindow, int neighbours, bool cannyPruning,
                                            bool stopAtFirst) {
    // Boxes collected before a failure are lost with the exception.
    std::vector<TFaceBox> faces;
    char error[512] = {};
    const TCorvantisSearch search{region.x,      region.y,   region.width,
                                  region.height, minimumWindow, neighbours,
                                  cannyPruning ? 1 : 0, stopAtFirst ? 1 : 0};
    if (impl_->detect(impl_->detector, photo.Data(), photo.Width(), photo.Height(),
                      photo.RowBytes(), &search, CollectFace, &faces, error, sizeof error) != 0)
        throw std::runtime_error(error);
    return faces;
}

namespace {
TFaceBox Whole(const TRgbRaster& photo) { return {0, 0, photo.Width(), photo.Height()}; }
}  // namespace

std::optional<std::vector<TFaceBox>> TFaceDetector::DetectFaces(const TRgbRaster& photo) {
    if (!EnsureLoaded()) return std::nullopt;
    return Search(photo, Whole(photo), kMinimumWindow, 2, true, false);
}

std::optional<int> TFaceDetector::CountFaces(const TRgbRaster& photo) {
    // The full search, as FindFaces may stop early and return fewer faces.
    const auto faces = DetectFaces(photo);
    if (!faces) return std::nullopt;
    return static_cast<int>(faces->size());
}

// Each scale is searched independently, and the grouping afterwards only ever merges groups
// as detections are added; a group that is large enough among the large windows is therefore
// large enough in the full search, and the full search keeps at least one face.
std::optional<std::vector<TFaceBox>> TFaceDetector::FindFaces(const TRgbRaster& photo) {
    if (!EnsureLoaded()) return std::nullopt;
    // The last flag, stopAtFirst, is the one difference from DetectFaces; the list tells whether
    // there is a face, not how many.
    return Search(photo, Whole(photo), kMinimumWindow, 2, true, true);
}

std::optional<bool> TFaceDetector::FindsAFace(const TRgbRaster& photo) {
    const auto faces = FindFaces(photo);
    if (!faces) return std::nullopt;
    return !faces->empty();
}

std::optional<std::vector<TFaceBox>> TFaceDetector::DetectIn(const TRgbRaster& photo,
                                                             TFaceBox region, int minimumWindow,
                                                             int neighbours) {
    if (!EnsureLoaded()) return std::nullopt;
    // Unlike the whole-picture searches, this one runs without Canny pruning and leaves the
    // region, window and neighbours to the caller.
    return Search(photo, region, minimumWindow, neighbours, false, false);
}

std::optional<TRgbRaster> TFaceDetector::Reduce(const TRgbRaster& photo, TFaceBox region,
                                                TSize size) {
    if (!EnsureLoaded()) return std::nullopt;
    // The pixels start undefined, so out is returned only once the module reports success; on
    // failure the exception discards it.
    TRgbRaster out = TRgbRaster::MakeUninitialised(size.width, size.height);
    char error[512] = {};
    if (impl_->reduce(photo.Data(), photo.Width(), photo.Height(), photo.RowBytes(), region.x,
                      region.y, region.width, region.height, out.Data(), size.width, size.height,
                      error, sizeof error) != 0)
        throw std::runtime_error(error);
    return out;
}

std::optional<std::vector<std::uint8_t>> TFaceDetector::Segment(const TRgbRaster& picture,
                                                                 std::vector<std::uint8_t> seeds,
                                                                 int iterations) {
    if (!EnsureLoaded()) return std::nullopt;
    // One seed byte for each pixel: a 400 x 300 picture needs 120000. The module is not told the
    // length of seeds, so it has to be checked here.
    if (picture.IsEmpty() || seeds.size() != static_cast<std::size_t>(picture.Width()) *
                                                 static_cast<std::size_t>(picture.Height()))
        throw std::invalid_argument("seeds of the wrong size");
    char error[512] = {};
    if (impl_->segment(picture.Data(), picture.Width(), picture.Height(), iterations, seeds.data(),
                       error, sizeof error) != 0)
        throw std::runtime_error(error);
    // seeds is this method's own vector and was the module's working buffer, so the result comes
    // back in the same bytes.
    return seeds;
}

void TFaceDetector::Release() {
    // Does nothing before a load. The detector pointer is kept, so IsLoaded stays true and later
    // searches skip the load.
    if (impl_->detector) impl_->release(impl_->detector);
}

}  // namespace corvantis
