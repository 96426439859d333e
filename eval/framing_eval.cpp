// Runs 自动对齐 on every labelled photo of a folder, exactly as the window does after opening it,
// and prints per photo and in total how the head lands against its hand-made label:
//
//   build/release/bin/framing_eval build/release/bin ../shared/fixtures/portraits
//
// The folder holds the photos and heads.tsv (file, width, height, crown_y, chin_y, left_x,
// right_x, the pupils; pixel indices of the file as stored).
#include <cstdio>

#include "eval/framing_score.h"

int main(int argc, char** argv) {
    using namespace corvantis;
    if (argc != 3) {
        std::fprintf(stderr, "usage: framing_eval CASCADE_DIR FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[2];
    const auto labels = eval::ReadHeadLabels(folder / "heads.tsv");
    if (labels.empty()) {
        std::fprintf(stderr, "no labels in %s\n", (folder / "heads.tsv").string().c_str());
        return 2;
    }
    TFaceDetector faces{std::filesystem::path(argv[1])};
    TFaceDetector eyes{std::filesystem::path(argv[1]), kEyeCascadeFileName};
    std::vector<eval::TFramingScore> scores;
    double intake = 0, framing = 0;
    for (const auto& label : labels) {
        scores.push_back(eval::ScoreAutoFrame(folder / label.file, label, faces, eyes));
        intake += scores.back().intakeSeconds;
        framing += scores.back().framingSeconds;
    }
    std::fputs(eval::FormatScores(scores).c_str(), stdout);
    std::printf("time: intake %.2f s in all, 自动对齐 %.4f s in all\n", intake, framing);
    return 0;
}
