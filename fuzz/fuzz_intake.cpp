// libFuzzer target: any bytes through the whole intake, face detector on, as if read from a file.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "core/session/photo_session.h"

namespace {

// Largest picture a start-of-frame header declares; the decoder's own limit is far higher, but
// detection on hundreds of megapixels takes minutes, which only slows the fuzzer down.
std::uint64_t DeclaredPixels(const std::uint8_t* data, std::size_t size) {
    std::uint64_t largest = 0;
    for (std::size_t i = 0; i + 9 < size; ++i)
        if (data[i] == 0xFF && data[i + 1] >= 0xC0 && data[i + 1] <= 0xCF && data[i + 1] != 0xC4 &&
            data[i + 1] != 0xC8 && data[i + 1] != 0xCC) {
            const std::uint64_t h = std::uint64_t{data[i + 5]} << 8 | data[i + 6];
            const std::uint64_t w = std::uint64_t{data[i + 7]} << 8 | data[i + 8];
            largest = std::max(largest, w * h);
        }
    return largest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (DeclaredPixels(data, size) > 4'000'000) return -1;  // not worth keeping in the corpus
    static corvantis::TFaceDetector detector(CORVANTIS_CASCADE_DIR);
    static corvantis::TFaceDetector eyes(CORVANTIS_CASCADE_DIR, corvantis::kEyeCascadeFileName);
    // The session the window and the batch hold, a new one for every input.
    corvantis::TPhotoSession session(detector, eyes);
    std::vector<std::uint8_t> buffer(data, data + size);
    // Files of 15360 bytes or fewer stop before the face test; pad small inputs so that it runs.
    if (size > 0 && size <= corvantis::kMinPhotoBytes)
        buffer.resize(corvantis::kMinPhotoBytes + 1, 0);
    const corvantis::TIntakeResult result = session.OpenBytes(std::move(buffer)).result;
    const corvantis::TPhotoWorkspace& workspace = session.Workspace();
    if (result == corvantis::TIntakeResult::Accepted && !workspace.ZoomEnabled()) __builtin_trap();
    if (result == corvantis::TIntakeResult::NoFace && workspace.View()) __builtin_trap();
    // What a user does next must hold on whatever was accepted.
    if (result == corvantis::TIntakeResult::Accepted) {
        session.AutoFrame();
        session.Crop();
        (void)session.Hints();
    }
    return 0;
}
