// Runs the person separation on the area around each labelled head of a folder, as the
// background replacement will (the one-inch crop area with a margin, reduced first), and prints
// per photo how the mask meets the label: the inside of the head, the hair at its top and the
// wall above the crown. With OUT, writes each area beside its masks as a JPEG to look at.
//
//   build/release/bin/person_mask_eval build/release/bin ../shared/fixtures/portraits [OUT]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/faces/face_detector.h"
#include "core/faces/person_separation.h"
#include "core/files/file_io.h"
#include "core/picture/jpeg_codec.h"
#include "eval/framing_score.h"

namespace {

using namespace corvantis;

// The longer side the area is reduced to before it is separated.
constexpr int kAreaSide = 512;

double Share(const TMask& mask, double left, double top, double right, double bottom) {
    const int x0 = std::clamp(int(left), 0, mask.width), x1 = std::clamp(int(right), 0, mask.width);
    const int y0 = std::clamp(int(top), 0, mask.height), y1 = std::clamp(int(bottom), 0, mask.height);
    if (x1 <= x0 || y1 <= y0) return -1;
    int person = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) person += mask.At(x, y) >= 128;
    return double(person) / (double(x1 - x0) * (y1 - y0));
}

// The area, its mask tinted blue where it is background, the raw confidence and the mask.
TRgbRaster Sheet(const TRgbRaster& area, const TMask& confidence, const TMask& mask) {
    const int w = area.Width(), h = area.Height();
    TRgbRaster sheet = TRgbRaster::MakeWhite(3 * w, h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = area.Row(y);
        std::uint8_t* s = sheet.Row(y);
        for (int x = 0; x < w; ++x) {
            const int a = mask.At(x, y);
            s[3 * x] = std::uint8_t((p[3 * x] * a) / 255);
            s[3 * x + 1] = std::uint8_t((p[3 * x + 1] * a) / 255);
            s[3 * x + 2] = std::uint8_t((p[3 * x + 2] * a + 230 * (255 - a)) / 255);
            for (int c = 0; c < 3; ++c) {
                s[3 * (w + x) + c] = confidence.At(x, y);
                s[3 * (2 * w + x) + c] = std::uint8_t(a);
            }
        }
    }
    return sheet;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: person_mask_eval PROGRAM_DIR FOLDER [OUT]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[2];
    const auto labels = eval::ReadHeadLabels(folder / "heads.tsv");
    TFaceDetector reducer{std::filesystem::path(argv[1])};
    TPersonSeparator separator{std::filesystem::path(argv[1])};
    if (!separator.EnsureLoaded()) {
        std::fprintf(stderr, "cannot load %s\n", separator.MissingFile().c_str());
        return 1;
    }
    std::printf("%-42s %6s %6s %6s %6s %6s %8s %8s\n", "file", "inside", "hair", "above",
                "raw-in", "raw-ab", "model ms", "total ms");
    double sums[5] = {}, modelSeconds = 0, totalSeconds = 0;
    int counted[5] = {}, photos = 0;
    for (const auto& label : labels) {
        std::vector<std::uint8_t> bytes;
        if (!ReadWholeFile(folder / label.file, bytes)) continue;
        const TRgbRaster photo = DecodeJpeg(bytes);
        // The crop area the one-inch format asks (a head 120 of 200 pixels wide, its top 40 below
        // the frame's top), a quarter of its width more on every side.
        const THead& head = label.head;
        const double frameWidth = head.Width() * 200 / 120, frameHeight = frameWidth * 1.4;
        const double margin = frameWidth / 4;
        const double left = head.CentreX() - frameWidth / 2 - margin;
        const double top = head.top - frameWidth * 40 / 200 - margin;
        const int x0 = std::max(0, int(left)), y0 = std::max(0, int(top));
        const int x1 = std::min(photo.Width(), int(left + frameWidth + 2 * margin));
        const int y1 = std::min(photo.Height(), int(top + frameHeight + 2 * margin));
        const double k = std::min(1.0, double(kAreaSide) / std::max(x1 - x0, y1 - y0));
        const TSize size{std::max(1, int(std::lround((x1 - x0) * k))),
                         std::max(1, int(std::lround((y1 - y0) * k)))};

        const auto start = std::chrono::steady_clock::now();
        const TRgbRaster area = *reducer.Reduce(photo, {x0, y0, x1 - x0, y1 - y0}, size);
        const auto mask = separator.SeparatePerson(area);
        const auto separated = std::chrono::steady_clock::now();
        const auto confidence = separator.PersonConfidence(area);
        const auto end = std::chrono::steady_clock::now();
        if (!mask || !confidence) return 1;
        const double model = std::chrono::duration<double>(end - separated).count();
        const double total = std::chrono::duration<double>(separated - start).count();

        // The label in the area's pixels.
        const double hl = (head.left - x0) * k, hr = (head.right - x0) * k;
        const double ht = (head.top - y0) * k, hb = (head.bottom - y0) * k, hw = hr - hl;
        const double inside = Share(*mask, hl + 0.2 * hw, ht + 0.15 * hw, hr - 0.2 * hw, hb - 0.1 * hw);
        const double hair = Share(*mask, hl + 0.3 * hw, ht + 0.03 * hw, hr - 0.3 * hw, ht + 0.12 * hw);
        const double above = Share(*mask, hl, ht - 0.2 * hw, hr, ht - 0.04 * hw);
        const double rawInside = Share(*confidence, hl + 0.2 * hw, ht + 0.15 * hw, hr - 0.2 * hw, hb - 0.1 * hw);
        const double rawAbove = Share(*confidence, hl, ht - 0.2 * hw, hr, ht - 0.04 * hw);
        const double values[5] = {inside, hair, above, rawInside, rawAbove};
        std::printf("%-42s", label.file.c_str());
        for (int i = 0; i < 5; ++i) {
            if (values[i] < 0) {
                std::printf(" %6s", "-");
                continue;
            }
            std::printf(" %6.3f", values[i]);
            sums[i] += values[i];
            ++counted[i];
        }
        std::printf(" %8.1f %8.1f\n", model * 1000, total * 1000);
        modelSeconds += model;
        totalSeconds += total;
        ++photos;
        if (argc == 4) {
            const auto sheet = EncodeJpeg(Sheet(area, *confidence, *mask), 90);
            TFileReplacement file(std::filesystem::path(argv[3]) / (label.file + ".sheet.jpg"));
            file.Write(sheet);
            file.Commit();
        }
    }
    std::printf("%-42s", "mean");
    for (int i = 0; i < 5; ++i) std::printf(" %6.3f", counted[i] ? sums[i] / counted[i] : 0.0);
    std::printf(" %8.1f %8.1f\n", photos ? modelSeconds * 1000 / photos : 0,
                photos ? totalSeconds * 1000 / photos : 0);
    return 0;
}
