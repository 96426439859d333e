// Runs 自动对齐 on every labelled photo of a folder, exactly as the window does after opening it,
// and prints per photo and in total how the head lands against its hand-made label:
//
//   build/release/bin/framing_eval build/release/bin ../shared/fixtures/portraits [MEGAPIXELS]
//
// With MEGAPIXELS, every photo is first resampled to about that size (as a phone would have taken
// it) and the labels with it.
//
// The folder holds the photos and heads.tsv (file, width, height, crown_y, chin_y, left_x,
// right_x, the pupils; pixel indices of the file as stored).
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/picture/jpeg_codec.h"
#include "core/files/file_io.h"
#include "eval/framing_score.h"

int main(int argc, char** argv) {
    using namespace corvantis;
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: framing_eval CASCADE_DIR FOLDER [MEGAPIXELS]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[2];
    const auto labels = eval::ReadFolderLabels(folder);
    if (labels.empty()) return 2;
    TFaceDetector faces{std::filesystem::path(argv[1])};
    TFaceDetector eyes{std::filesystem::path(argv[1]), kEyeCascadeFileName};
    std::vector<eval::TFramingScore> scores;
    double intake = 0, framing = 0;
    const double megapixels = argc == 4 ? std::atof(argv[3]) : 0;
    const auto resized = std::filesystem::temp_directory_path() / "framing_eval";
    if (megapixels > 0) std::filesystem::create_directories(resized);
    for (auto label : labels) {
        std::filesystem::path photo = folder / label.file;
        if (megapixels > 0) {
            std::vector<std::uint8_t> bytes;
            if (!ReadWholeFile(photo, bytes)) continue;
            const TRgbRaster original = DecodeJpeg(bytes);
            const double k = std::sqrt(megapixels * 1e6 / (double(original.Width()) * original.Height()));
            const TSize size{static_cast<int>(std::lround(original.Width() * k)),
                             static_cast<int>(std::lround(original.Height() * k))};
            photo = resized / label.file;
            const auto encoded = EncodeJpeg(Resample(original, size.width, size.height), 92);
            TFileReplacement file(photo);
            file.Write(encoded);
            file.Commit();
        }
        scores.push_back(eval::ScoreAutoFrame(photo, label, faces, eyes));
        intake += scores.back().intakeSeconds;
        framing += scores.back().framingSeconds;
    }
    std::fputs(eval::FormatScores(scores).c_str(), stdout);
    std::printf("time: intake %.2f s in all, 自动对齐 %.4f s in all\n", intake, framing);
    return 0;
}
