// Judges the photo's own wall of every photo in a folder through the photo session (the person
// separated in the area around the head, the wall of the frame outside them), and prints per
// photo the measures and the judgement; with an output folder, each frame as judged (the person
// dimmed, sharp edges red, blotches yellow) for a person to look at:
//
//   build/release/bin/wall_eval build/release/bin ../shared/fixtures/portraits [OUT]
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/background/wall_plainness.h"
#include "core/faces/person_separation.h"
#include "core/files/file_io.h"
#include "core/picture/jpeg_codec.h"
#include "core/session/photo_session.h"

int main(int argc, char** argv) {
    using namespace corvantis;
    namespace fs = std::filesystem;
    if (argc < 3) {
        std::fprintf(stderr, "usage: wall_eval PROGRAM_DIR PHOTO_FOLDER [OUT]\n");
        return 2;
    }
    const fs::path program = argv[1];
    TFaceDetector faces{program};
    TFaceDetector eyes{program, kEyeCascadeFileName};
    TPersonSeparator model{program};
    if (!model.EnsureLoaded()) {
        std::fprintf(stderr, "no person separation model in %s\n", argv[1]);
        return 2;
    }
    std::vector<fs::path> photos;
    for (const auto& e : fs::directory_iterator(argv[2]))
        if (e.path().extension() == ".jpg") photos.push_back(e.path());
    std::sort(photos.begin(), photos.end());
    const fs::path out = argc > 3 ? fs::path(argv[3]) : fs::path();
    if (!out.empty()) fs::create_directories(out);
    std::printf("%-40s %6s %6s %6s %6s %6s  %s\n", "photo", "wall", "edges", "blotch", "spread",
                "rough", "judged");
    int plain = 0, count = 0;
    for (const fs::path& photo : photos) {
        TPhotoSession session(faces, eyes, &model);
        if (!session.OpenFile(photo).Accepted() || session.Accepted().faces.empty()) {
            std::printf("%-40s not taken in\n", photo.filename().string().c_str());
            continue;
        }
        // The judgement the session makes (the path the window and the batch take)...
        if (!session.Wall()) continue;
        const TWallJudgement& j = *session.Wall();
        ++count;
        plain += j.personAtFace && j.plain;
        std::printf("%-40s %6.2f %6.3f %6.3f %6.1f %6.1f  %s\n", photo.filename().string().c_str(),
                    j.wall.wallShare, j.wall.edges, j.wall.blotches, j.wall.spread,
                    j.wall.roughness,
                    !j.personAtFace ? "no person"
                    : j.plain       ? "plain"
                                    : "NOT PLAIN");
        // ...and the same again with the frame marked, for the sheet.
        TRgbRaster marks;
        if (!out.empty()) {
            const THead& head = session.Accepted().head;
            const TSeparationPicture area =
                SeparationPicture(*session.Workspace().WorkingPhoto(), head);
            if (const std::optional<TMask> mask = model.PersonConfidence(area.picture))
                JudgeWall(area.picture, *mask, area.Map(*LargestFace(session.Accepted().faces)),
                          area.Map(head), &marks);
        }
        if (!out.empty() && !marks.IsEmpty()) {
            const std::vector<std::uint8_t> jpeg = EncodeJpeg(marks, 90);
            std::FILE* f = std::fopen((out / photo.filename()).string().c_str(), "wb");
            if (f) {
                std::fwrite(jpeg.data(), 1, jpeg.size(), f);
                std::fclose(f);
            }
        }
    }
    std::printf("%d of %d plain\n", plain, count);
    return 0;
}
