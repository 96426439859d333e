// Hot paths of the core beside a peer measured in the same run; bench/ratios.py turns the
// figures into the ratios worth quoting.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <string>

#include "core/background/background_replacement.h"
#include "core/background/wall_plainness.h"
#include "core/faces/face_detector.h"
#include "core/faces/person_separation.h"
#include "core/picture/area_reduction.h"
#include "core/files/file_io.h"
#include "core/faces/head_placement.h"
#include "core/session/auto_framing.h"
#include "core/faces/head_outline.h"
#include "core/faces/person_separation.h"
#include "core/session/photo_session.h"
#include "core/picture/jpeg_codec.h"
#include "core/checks/photo_hints.h"
#include "core/framing/workspace.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

// A photo-like picture: smooth gradients with fine texture, as a phone camera gives.
TRgbRaster PhotoLike(int width, int height) {
    cv::Mat image(height, width, CV_8UC3);
    cv::randu(image, cv::Scalar::all(0), cv::Scalar::all(255));
    cv::GaussianBlur(image, image, cv::Size(0, 0), 3.0);
    TRgbRaster raster = TRgbRaster::MakeUninitialised(width, height);
    for (int y = 0; y < height; ++y) std::memcpy(raster.Row(y), image.ptr(y), raster.RowBytes());
    return raster;
}

const TRgbRaster& Photo(int which) {
    static const TRgbRaster large = PhotoLike(4032, 3024);
    static const TRgbRaster small = PhotoLike(1280, 960);
    return which == 0 ? large : small;
}

// Args: photo (0 = 4032 x 3024, 1 = 1280 x 960), zoom position.
void BM_ZoomStep(benchmark::State& state) {
    TPhotoWorkspace workspace;
    workspace.PlacePhoto(Photo(static_cast<int>(state.range(0))));
    const int zoom = static_cast<int>(state.range(1));
    for (auto _ : state) {
        workspace.ApplyZoom(zoom);
        TRgbRaster shown = workspace.RenderViewport();
        benchmark::DoNotOptimize(shown.Data());
    }
}
BENCHMARK(BM_ZoomStep)->ArgsProduct({{0, 1}, {0, 7, 20, -10, -19}})->Unit(benchmark::kMicrosecond);

// The peer: building the whole zoomed picture, as a naive zoom would, single-threaded.
void BM_CvResizeNearest(benchmark::State& state) {
    const TRgbRaster& photo = Photo(0);
    const cv::Mat source(photo.Height(), photo.Width(), CV_8UC3,
                         const_cast<std::uint8_t*>(photo.Data()));
    const TSize size = ZoomedSize(photo.Size(), static_cast<int>(state.range(0)));
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    cv::Mat zoomed;
    for (auto _ : state) {
        cv::resize(source, zoomed, cv::Size(size.width, size.height), 0, 0, cv::INTER_NEAREST);
        benchmark::DoNotOptimize(zoomed.data);
    }
    cv::setNumThreads(threads);
}
BENCHMARK(BM_CvResizeNearest)->Arg(7)->Arg(20)->Unit(benchmark::kMicrosecond);

// Args: photo, 0 = crop, 1 = fit; at zoom +20 with the box dragged off its corner.
void BM_CropOrFit(benchmark::State& state) {
    TPhotoWorkspace workspace;
    workspace.PlacePhoto(Photo(static_cast<int>(state.range(0))));
    workspace.MoveZoomSlider(20);
    workspace.BeginDrag(0, 0);
    workspace.DragTo(-100, -100);
    workspace.EndDrag();
    for (auto _ : state) {
        if (state.range(1) == 0)
            workspace.Crop();
        else
            workspace.Fit();
        benchmark::DoNotOptimize(workspace.Result()->Data());
    }
}
BENCHMARK(BM_CropOrFit)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

const fs::path& TwelveMegapixelJpeg() {
    static const fs::path path = [] {
        const fs::path p = fs::temp_directory_path() / "corvantis-bench-12mp.jpg";
        const std::vector<std::uint8_t> bytes = EncodeJpeg(Photo(0), 92);
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return p;
    }();
    return path;
}

void BM_DecodeJpeg(benchmark::State& state) {
    std::vector<std::uint8_t> bytes;
    ReadWholeFile(TwelveMegapixelJpeg(), bytes);
    for (auto _ : state) {
        TRgbRaster photo = DecodeJpeg(bytes);
        benchmark::DoNotOptimize(photo.Data());
    }
}
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: the same library's own command-line decoder on the same file.
void BM_Djpeg(benchmark::State& state) {
    const std::string command = "djpeg -rgb -outfile /dev/null " + TwelveMegapixelJpeg().string();
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("djpeg failed");
}
BENCHMARK(BM_Djpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 12-megapixel phone-sized JPEG of the portrait fixture, so that there is a face to find.
const fs::path& TwelveMegapixelPortrait() {
    static const fs::path path = [] {
        const fs::path p = fs::temp_directory_path() / "corvantis-bench-portrait.jpg";
        cv::Mat portrait = cv::imread(CORVANTIS_FIXTURE_DIR "/portrait.jpg", cv::IMREAD_COLOR);
        cv::Mat large;
        cv::resize(portrait, large, cv::Size(3024, 3024), 0, 0, cv::INTER_CUBIC);
        cv::Mat canvas(4032, 3024, CV_8UC3, cv::Scalar(200, 60, 30));
        large.copyTo(canvas(cv::Rect(0, 1008, 3024, 3024)));
        cv::imwrite(p.string(), canvas, {cv::IMWRITE_JPEG_QUALITY, 92});
        return p;
    }();
    return path;
}

// The intake as the window runs it: the eyes of the face are looked for too.
void BM_Intake(benchmark::State& state) {
    TFaceDetector detector(CORVANTIS_CASCADE_DIR);
    TFaceDetector eyes(CORVANTIS_CASCADE_DIR, kEyeCascadeFileName);
    TPhotoSession session(detector, eyes);
    detector.EnsureLoaded();
    eyes.EnsureLoaded();
    for (auto _ : state)
        if (!session.OpenFile(TwelveMegapixelPortrait()).Accepted())
            state.SkipWithError("no face found");
}
BENCHMARK(BM_Intake)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The peer: OpenCV loading the file itself and detecting with the same parameters.
void BM_CvImreadDetect(benchmark::State& state) {
    cv::CascadeClassifier cascade(std::string(CORVANTIS_CASCADE_DIR) + "/" + kCascadeFileName);
    for (auto _ : state) {
        const cv::Mat image = cv::imread(TwelveMegapixelPortrait().string(), cv::IMREAD_COLOR);
        std::vector<cv::Rect> faces;
        cascade.detectMultiScale(image, faces, 1.1, 2, cv::CASCADE_DO_CANNY_PRUNING,
                                 cv::Size(20, 20));
        if (faces.empty()) state.SkipWithError("no face found");
    }
}
BENCHMARK(BM_CvImreadDetect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The photo as the intake accepted it, in a session of its own.
struct TAccepted {
    TFaceDetector detector{CORVANTIS_CASCADE_DIR};
    TFaceDetector eyes{CORVANTIS_CASCADE_DIR, kEyeCascadeFileName};
    TPhotoSession session{detector, eyes};
};

TAccepted& AcceptedPortrait() {
    static TAccepted* a = [] {
        auto* made = new TAccepted;
        made->session.OpenFile(TwelveMegapixelPortrait());
        return made;
    }();
    return *a;
}

// What 自动对齐 does once the photo is in: the zoom and the box for the head the intake found,
// and the viewport drawn again.
void BM_AutoFraming(benchmark::State& state) {
    TAccepted a;  // its own: 自动对齐 may put a reduced photo in the working photo's place
    a.session.OpenFile(TwelveMegapixelPortrait());
    if (!a.session.CanAutoFrame()) state.SkipWithError("no face found");
    int round = 0;
    for (auto _ : state) {
        a.session.Workspace().MoveZoomSlider(round++ & 1 ? 0 : 5);  // a real zoom every time
        a.session.AutoFrame();
        TRgbRaster shown = a.session.Workspace().RenderViewport();
        benchmark::DoNotOptimize(shown.Data());
    }
}
BENCHMARK(BM_AutoFraming)->Unit(benchmark::kMillisecond)->UseRealTime();

// Finding the head by separating it from the background, as the intake does where the
// background is not plain (part of BM_Intake's work when it is not).
void BM_HeadSeparation(benchmark::State& state) {
    TAccepted& a = AcceptedPortrait();
    if (a.session.Accepted().faces.empty()) state.SkipWithError("no face found");
    static TFaceDetector detector(CORVANTIS_CASCADE_DIR);
    const TRgbRaster& photo = *a.session.Workspace().WorkingPhoto();
    for (auto _ : state) {
        const THeadFinding found = FindHead(photo, *LargestFace(a.session.Accepted().faces),
                                            a.session.Accepted().eyes, SeparatorOf(detector));
        benchmark::DoNotOptimize(found.head.left);
    }
}
BENCHMARK(BM_HeadSeparation)->Unit(benchmark::kMillisecond)->UseRealTime();

// The area the background replacement separates: the crop area around the head of the accepted
// portrait with a margin, reduced to at most 512 pixels, then separated (model and GrabCut).
// Args: 1 = on one core (OpenCV's threads off), 0 = OpenCV's default threads; 1 = the mask, 0 =
// the model's confidence alone (no GrabCut).
void BM_PersonSeparation(benchmark::State& state) {
    TAccepted& a = AcceptedPortrait();
    const auto face = LargestFace(a.session.Accepted().faces);
    if (!face) {
        state.SkipWithError("no face found");
        return;
    }
    static TFaceDetector reducer(CORVANTIS_CASCADE_DIR);
    static TPersonSeparator separator(CORVANTIS_CASCADE_DIR);
    if (!separator.EnsureLoaded()) {
        state.SkipWithError("no person separation model");
        return;
    }
    const TRgbRaster& photo = *a.session.Workspace().WorkingPhoto();
    // A head about 1.3 face widths wide, 120 of the frame's 200 pixels, the frame 1.4 times as
    // tall as wide, its top 40 pixels above the crown; a quarter of the frame more on each side.
    const double frame = face->width * 1.3 * 200 / 120, margin = frame / 4;
    const int left = std::max(0, int(face->x + face->width / 2.0 - frame / 2 - margin));
    const int top = std::max(0, int(face->y - face->width * 0.35 - frame * 0.2 - margin));
    const int right = std::min(photo.Width(), int(left + frame + 2 * margin));
    const int bottom = std::min(photo.Height(), int(top + frame * 1.4 + 2 * margin));
    const double k = std::min(1.0, 512.0 / std::max(right - left, bottom - top));
    const TSize size{int((right - left) * k), int((bottom - top) * k)};
    const int threads = cv::getNumThreads();
    if (state.range(0) == 1) cv::setNumThreads(1);
    for (auto _ : state) {
        const TRgbRaster area = *reducer.Reduce(photo, {left, top, right - left, bottom - top}, size);
        const auto mask = state.range(1) ? separator.SeparatePerson(area)
                                         : separator.PersonConfidence(area);
        benchmark::DoNotOptimize(mask->alpha.data());
    }
    cv::setNumThreads(threads);
    state.counters["area_w"] = right - left;
    state.counters["area_h"] = bottom - top;
}
BENCHMARK(BM_PersonSeparation)->ArgsProduct({{1, 0}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The photo's own wall as the session judges it after a crop: the area around the head reduced,
// the model's confidence (no GrabCut), the wall of the frame measured.
void BM_WallJudgement(benchmark::State& state) {
    TAccepted& a = AcceptedPortrait();
    const auto face = LargestFace(a.session.Accepted().faces);
    static TPersonSeparator separator(CORVANTIS_CASCADE_DIR);
    if (!face || !separator.EnsureLoaded()) {
        state.SkipWithError("no face found or no person separation model");
        return;
    }
    const TRgbRaster& photo = *a.session.Workspace().WorkingPhoto();
    for (auto _ : state) {
        const TSeparationPicture area = SeparationPicture(photo, a.session.Accepted().head);
        const auto mask = separator.PersonConfidence(area.picture);
        const auto wall = JudgeWall(area.picture, *mask, area.Map(*face), area.Map(a.session.Accepted().head));
        benchmark::DoNotOptimize(wall->plain);
    }
}
BENCHMARK(BM_WallJudgement)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PhotoHints(benchmark::State& state) {
    TAccepted& a = AcceptedPortrait();
    if (a.session.Accepted().faces.empty()) state.SkipWithError("no face found");
    const TRgbRaster& photo = *a.session.Workspace().WorkingPhoto();
    for (auto _ : state) {
        const TFaceMeasures m = MeasureFace(photo, *LargestFace(a.session.Accepted().faces), a.session.Accepted().eyes);
        benchmark::DoNotOptimize(PhotoHints(m, 0, true));
    }
}
BENCHMARK(BM_PhotoHints)->Unit(benchmark::kMillisecond)->UseRealTime();

// Replacing the background with blue and making the room around the head, the model separating
// the person (against the intake of the same photo).
void BM_BackgroundReplacement(benchmark::State& state) {
    TAccepted& a = AcceptedPortrait();
    if (a.session.Accepted().faces.empty()) state.SkipWithError("no face found");
    static TPersonSeparator model(CORVANTIS_CASCADE_DIR);
    if (!model.EnsureLoaded()) state.SkipWithError("no person separation model");
    const TAreaSeparator separate = [](const TRgbRaster& area, const TBoxF&) { return model.SeparatePerson(area); };
    const TRgbRaster& photo = *a.session.Workspace().WorkingPhoto();
    for (auto _ : state) {
        const TReplacement r = ReplaceBackground(
            {photo, *LargestFace(a.session.Accepted().faces), a.session.Accepted().eyes, a.session.Accepted().head, TBackdrop::Blue}, separate);
        if (r.problem != TSeparationProblem::None) state.SkipWithError("nothing replaced");
        benchmark::DoNotOptimize(r.room.canvas.Data());
    }
}
BENCHMARK(BM_BackgroundReplacement)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reducing the 12 MP photo to the working size (a head of 1200 pixels to 120), by area.
void BM_ReduceByArea(benchmark::State& state) {
    const TRgbRaster& photo = Photo(0);
    for (auto _ : state) {
        const TRgbRaster small = ResampleByArea(photo, ScaledSize(photo.Size(), 0.1));
        benchmark::DoNotOptimize(small.Data());
    }
}
BENCHMARK(BM_ReduceByArea)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: OpenCV's area resize of the same picture to the same size.
void BM_CvResizeArea(benchmark::State& state) {
    const TRgbRaster& photo = Photo(0);
    const cv::Mat source(photo.Height(), photo.Width(), CV_8UC3, const_cast<std::uint8_t*>(photo.Data()));
    const TSize size = ScaledSize(photo.Size(), 0.1);
    for (auto _ : state) {
        cv::Mat small;
        cv::resize(source, small, cv::Size(size.width, size.height), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(small.data);
    }
}
BENCHMARK(BM_CvResizeArea)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace corvantis

BENCHMARK_MAIN();
