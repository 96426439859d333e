/*
 * Loads the person separation model on first use and runs it on a picture area through entry
 * points looked up in the detector module. Both public separations go through Run, which calls
 * EnsureLoaded first and then has the module fill a mask of the area's size. The loaded separator
 * and the module's functions stay in TImpl for later calls.
 */
#include "core/faces/person_separation.h"

#include <stdexcept>
#include <vector>

#include "core/faces/vision_module.h"
#include "core/faces/face_detector.h"
#include "core/files/sha256.h"
#include "core/files/file_io.h"

namespace corvantis {

std::string ExpectedPersonModelDigest(const std::string& fileName) {
    if (fileName == kPersonModelFileName) return CORVANTIS_PERSON_MODEL_SHA256;
    return {};
}

struct TPersonSeparator::TImpl {
    std::filesystem::path directory;
    std::string modelFileName;
    std::string missing;
    TCorvantisSeparatorSeparate separate = nullptr;
    TCorvantisSeparatorDestroy destroy = nullptr;
    TCorvantisSeparator* separator = nullptr;

    // destroy is set whenever separator is, because EnsureLoaded creates one only after finding
    // all three entry points.
    ~TImpl() {
        if (separator) destroy(separator);
    }
};

TPersonSeparator::TPersonSeparator(std::filesystem::path directory, std::string modelFileName)
    : impl_(std::make_unique<TImpl>()) {
    impl_->directory = std::move(directory);
    impl_->modelFileName = std::move(modelFileName);
}

// Defined here, where TImpl is complete, as unique_ptr needs to delete it.
TPersonSeparator::~TPersonSeparator() = default;

bool TPersonSeparator::IsLoaded() const { return impl_->separator != nullptr; }

std::string TPersonSeparator::MissingFile() const { return impl_->missing; }

bool TPersonSeparator::EnsureLoaded() {
    if (impl_->separator) return true;
    // Named before the first check, so each early return below already reports the model; only a
    // module without its entry points changes the name.
    std::vector<std::uint8_t> bytes;
    // Missing, too large to be the model (not even read), unreadable or damaged: all the same.
    impl_->missing = impl_->modelFileName;
    if (!ReadWholeFile(impl_->directory / impl_->modelFileName, bytes, kMaxPersonModelBytes))
        return false;
    // Not one byte different from what the build made: OpenCV's reader trusts what it reads.
    const std::string expected = ExpectedPersonModelDigest(impl_->modelFileName);
    // An empty digest means none is recorded for this name, and the comparison is skipped.
    if (!expected.empty() && Sha256Hex(bytes) != expected) return false;

    const auto create = reinterpret_cast<TCorvantisSeparatorCreate>(
        FindDetectorModuleEntry(impl_->directory, kSeparatorCreateName));
    impl_->separate = reinterpret_cast<TCorvantisSeparatorSeparate>(
        FindDetectorModuleEntry(impl_->directory, kSeparatorSeparateName));
    impl_->destroy = reinterpret_cast<TCorvantisSeparatorDestroy>(
        FindDetectorModuleEntry(impl_->directory, kSeparatorDestroyName));
    if (!create || !impl_->separate || !impl_->destroy) {
        impl_->missing = kVisionModuleFileName;
        return false;
    }
    char error[512] = {};
    impl_->separator = create(bytes.data(), bytes.size(), error, sizeof error);
    // When create fails, missing still names the model and the error text is dropped.
    if (impl_->separator) impl_->missing.clear();
    return impl_->separator != nullptr;
}

std::optional<TMask> TPersonSeparator::Run(const TRgbRaster& area, bool refine) {
    // Loading comes before the empty check: without a model, even an empty area gives no value
    // instead of throwing.
    if (!EnsureLoaded()) return std::nullopt;
    if (area.IsEmpty()) throw std::invalid_argument("no area to separate");
    // The module writes one byte per pixel, rows packed without padding, straight into alpha.
    TMask mask(area.Width(), area.Height());
    char error[512] = {};
    if (impl_->separate(impl_->separator, area.Data(), area.Width(), area.Height(), area.RowBytes(),
                        refine ? 1 : 0, mask.alpha.data(), error, sizeof error) != 0)
        throw std::runtime_error(error);
    return mask;
}

std::optional<TMask> TPersonSeparator::SeparatePerson(const TRgbRaster& area) {
    return Run(area, true);
}

std::optional<TMask> TPersonSeparator::PersonConfidence(const TRgbRaster& area) {
    return Run(area, false);
}

}  // namespace corvantis
