// Takes each file named on the command line in as the window does, and its re-saves at JPEG
// quality 92, 85 and 75, and prints what the photo hints are made from: the faces found (the
// largest first), whether they show several people, the eye line from the eye boxes and from the
// pupils, and the tilt the hints give (none unless it is known). For calibrating the hints on
// photos that may not be committed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/faces/eye_line.h"
#include "core/files/file_io.h"
#include "core/session/intake.h"
#include "core/picture/jpeg_codec.h"
#include "core/picture/orientation.h"
#include "core/checks/photo_hints.h"

int main(int argc, char** argv) {
    using namespace corvantis;
    if (argc < 3) {
        std::fprintf(stderr, "usage: hint_probe CASCADE_DIR FILE...\n");
        return 2;
    }
    TFaceDetector faces{std::filesystem::path(argv[1])};
    TFaceDetector eyeDetector{std::filesystem::path(argv[1]), kEyeCascadeFileName};
    std::printf("%-40s %4s %6s %-8s %7s %7s %6s %6s %5s\n", "file", "q", "face", "several",
                "boxes", "pupils", "alike", "tilt", "eyes");
    for (int i = 2; i < argc; ++i) {
        std::vector<std::uint8_t> bytes;
        if (!ReadWholeFile(argv[i], bytes, kMaxPhotoFileBytes)) {
            std::printf("%-40s unreadable\n", argv[i]);
            continue;
        }
        const TRgbRaster original = ApplyOrientation(DecodeJpeg(bytes), ReadExifOrientation(bytes));
        const std::string name = std::filesystem::path(argv[i]).filename().string();
        for (const int quality : {0, 92, 85, 75}) {
            const TRgbRaster photo =
                quality == 0 ? original : DecodeJpeg(EncodeJpeg(original, quality));
            auto found = faces.FindFaces(photo).value_or(std::vector<TFaceBox>{});
            faces.Release();
            std::printf("%-40s %4d", name.c_str(), quality);
            if (found.empty()) {
                std::printf("  no face\n");
                continue;
            }
            const TFaceBox face = *LargestFace(found);
            const auto eyes = FindEyes(eyeDetector, photo, face);
            const TFaceMeasures m = MeasurePhoto(photo, found, eyes);
            std::printf(" %6d %-8s", face.width, m.severalPeople ? "yes" : "no");
            if (eyes) {
                const TEyeLine line = MeasureEyeLine(photo, *eyes);
                std::printf(" %7.1f %7.1f %6s", line.fromBoxes, line.fromPupils,
                            line.boxesAlike ? "yes" : "no");
            } else {
                std::printf(" %7s %7s %6s", "-", "-", "-");
            }
            if (m.tiltDegrees)
                std::printf(" %6.1f%s", *m.tiltDegrees,
                            std::abs(*m.tiltDegrees) > kMaxTiltDegrees ? " hint" : "");
            else
                std::printf(" %6s", "-");
            // The eyes' band against the cheeks: low where dark glasses cover them.
            std::printf(" %5.2f%s", m.eyeBandRatio, m.darkGlasses ? " glasses" : "");
            // The other faces, as fractions of the largest's width and offsets in its widths.
            std::sort(found.begin(), found.end(),
                      [](const TFaceBox& a, const TFaceBox& b) { return a.width > b.width; });
            for (const TFaceBox& f : found) {
                if (f == face) continue;
                std::printf("  other %.2f at (%+.2f, %+.2f)", f.width / double(face.width),
                            (f.x + f.width / 2.0 - face.x - face.width / 2.0) / face.width,
                            (f.y + f.height / 2.0 - face.y - face.height / 2.0) / face.width);
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    return 0;
}
