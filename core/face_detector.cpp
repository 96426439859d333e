/*
 * Finds faces by handing the picture to a module loaded at run time and reached through plain C
 * entry points. EnsureLoaded reads the cascade, opens the module and creates the detector, in that
 * order, and a success is kept for later calls. The public searches go through it before Detect,
 * which calls the module and gathers the faces through CollectFace. A load failure comes back as
 * no value, a failed search as an exception.
 */
#include "face_detector.h"

#include <algorithm>
#include <stdexcept>

#include "detector_module.h"
#include "file_io.h"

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
#else
        // RTLD_NOW resolves the symbols here, so a module with an unresolved one fails to open
        // instead of failing in a later call.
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
    std::unique_ptr<TModule> module;
    TCorvantisDetectorCreate create = nullptr;
    TCorvantisDetectorDetect detect = nullptr;
    TCorvantisDetectorDestroy destroy = nullptr;
    TCorvantisDetector* detector = nullptr;

    bool OpenModule() {
        if (create) return true;
        auto candidate = std::make_unique<TModule>(directory / kDetectorModuleFileName);
        create = candidate->Find<TCorvantisDetectorCreate>(kDetectorCreateName);
        detect = candidate->Find<TCorvantisDetectorDetect>(kDetectorDetectName);
        destroy = candidate->Find<TCorvantisDetectorDestroy>(kDetectorDestroyName);
        if (!create || !detect || !destroy) {
            // create doubles as the mark of an opened module. candidate closes the library on
            // return, so a pointer left here would make the next call succeed with code that is
            // gone.
            create = nullptr;
            return false;
        }
        module = std::move(candidate);
        return true;
    }

    ~TImpl() {
        // Runs before the members are destroyed, so the module holding destroy's code is still
        // loaded.
        if (detector) destroy(detector);
    }
};

TFaceDetector::TFaceDetector(std::filesystem::path cascadeDirectory)
    : impl_(std::make_unique<TImpl>()) {
    impl_->directory = std::move(cascadeDirectory);
}

TFaceDetector::~TFaceDetector() = default;

bool TFaceDetector::IsLoaded() const { return impl_->detector != nullptr; }

bool TFaceDetector::EnsureLoaded() {
    if (impl_->detector) return true;
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(impl_->directory / kCascadeFileName, bytes) || !impl_->OpenModule())
        return false;
    impl_->detector = impl_->create(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return impl_->detector != nullptr;
}

std::vector<TFaceBox> TFaceDetector::Detect(const TRgbRaster& photo, int minimumWindow) {
    std::vector<TFaceBox> faces;
    char error[512] = {};
    // Needs a successful EnsureLoaded first, since detector is null until then.
    if (impl_->detect(impl_->detector, photo.Data(), photo.Width(), photo.Height(),
                      photo.RowBytes(), minimumWindow, CollectFace, &faces, error,
                      sizeof error) != 0)
        throw std::runtime_error(error);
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
    // The extra search is made only when it skips enough small windows: a short side of 480 gives
    // 60, above 40, and is searched twice at most; 320 gives 40 and goes straight to the full
    // search.
    if (largeWindow > 2 * kMinimumWindow && !Detect(photo, largeWindow).empty()) return true;
    return !Detect(photo, kMinimumWindow).empty();
}

}  // namespace corvantis
