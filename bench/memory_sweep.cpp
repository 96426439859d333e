// How much a full zoom sweep (and a crop and a fit at each step) adds to the peak resident
// size of the process, beyond a 12-megapixel working photo. Prints one line; Linux only.
#include <sys/resource.h>

#include <cstdio>

#include "core/framing/workspace.h"

namespace {

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main() {
    using namespace corvantis;
    TPhotoWorkspace workspace;
    TRgbRaster photo = TRgbRaster::MakeWhite(4032, 3024);  // touches every page
    workspace.PlacePhoto(std::move(photo));
    const long before = PeakKilobytes();
    for (int z = kMinZoom; z <= kMaxZoom; ++z) {
        workspace.MoveZoomSlider(z);
        const TRgbRaster shown = workspace.RenderViewport();
        workspace.Crop();
        workspace.Fit();
    }
    for (int z = kMaxZoom; z >= kMinZoom; --z) workspace.MoveZoomSlider(z);
    const long after = PeakKilobytes();
    std::printf(
        "working photo %.1f MB; zoom sweep -20..+20 with crop and fit added %.2f MB to the peak "
        "resident size\n",
        4032.0 * 3024 * 3 / 1e6, (after - before) / 1024.0);
    return 0;
}
