// The window's costs beside a peer in the same run: a slider step with its repaint on a
// 12-megapixel photo against a 1280 x 960 one, and start-up against an empty window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QSlider>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "ui/mian.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

// Answers the open dialog with one file and stays silent otherwise.
class TOneFileUi : public IUserInterface {
  public:
    explicit TOneFileUi(fs::path path) : path_(std::move(path)) {}
    void ShowMessageBox(const std::string& text, const std::string&, TMessageKind) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    std::optional<fs::path> AskOpenPath(const std::string&, const std::string&) override {
        return path_;
    }
    std::optional<fs::path> AskSavePath(const std::string&, const std::string&) override {
        return {};
    }
    bool AskYesNo(const std::string&, const std::string&) override { return false; }

  private:
    fs::path path_;
};

// The portrait fixture scaled onto a canvas of the given size.
fs::path PortraitOfSize(int width, int height) {
    const fs::path p =
        fs::temp_directory_path() / ("corvantis-ui-bench-" + std::to_string(width) + ".jpg");
    if (fs::exists(p)) return p;
    const cv::Mat portrait = cv::imread(CORVANTIS_FIXTURE_DIR "/portrait.jpg", cv::IMREAD_COLOR);
    const int side = std::min(width, height);
    cv::Mat scaled;
    cv::resize(portrait, scaled, cv::Size(side, side), 0, 0, cv::INTER_CUBIC);
    cv::Mat canvas(height, width, CV_8UC3, cv::Scalar(200, 60, 30));
    scaled.copyTo(canvas(cv::Rect((width - side) / 2, (height - side) / 2, side, side)));
    cv::imwrite(p.string(), canvas, {cv::IMWRITE_JPEG_QUALITY, 92});
    return p;
}

// Args: 0 = 4032 x 3024, 1 = 1280 x 960.
void BM_SliderStepWithRepaint(benchmark::State& state) {
    const bool large = state.range(0) == 0;
    TOneFileUi ui(large ? PortraitOfSize(4032, 3024) : PortraitOfSize(1280, 960));
    TForm1 form;
    form.SetUserInterface(&ui);
    form.show();
    QApplication::processEvents();
    form.findChild<QWidget*>("RzBmpButton1")
        ->metaObject()
        ->invokeMethod(form.findChild<QWidget*>("RzBmpButton1"), "click");
    auto* slider = form.findChild<QSlider*>("RzTrackBar1");
    QWidget* box = form.findChild<QWidget*>("Image1");
    if (!slider->isEnabled()) state.SkipWithError("photo not accepted");
    int step = 0;
    for (auto _ : state) {
        slider->setValue(7 + (step++ & 1));  // a real change every time
        box->repaint();                      // the viewport's pixels, painted now
    }
}
BENCHMARK(BM_SliderStepWithRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The window with the 12-megapixel photo open at zoom 7 (as the slider step leaves it).
struct TOpenWindow {
    TOneFileUi ui{PortraitOfSize(4032, 3024)};
    TForm1 form;
    QWidget* box = nullptr;
    bool ready = false;
    TOpenWindow() {
        form.SetUserInterface(&ui);
        form.show();
        QApplication::processEvents();
        auto* open = form.findChild<QWidget*>("RzBmpButton1");
        open->metaObject()->invokeMethod(open, "click");
        box = form.findChild<QWidget*>("Image1");
        auto* slider = form.findChild<QSlider*>("RzTrackBar1");
        ready = slider->isEnabled();
        slider->setValue(7);
    }
};

// A wheel notch over the photo and its repaint, against BM_SliderStepWithRepaint.
void BM_WheelStepWithRepaint(benchmark::State& state) {
    TOpenWindow w;
    if (!w.ready) state.SkipWithError("photo not accepted");
    const QPoint at(60, 60);
    int step = 0;
    for (auto _ : state) {
        QWheelEvent wheel(at, w.box->mapToGlobal(at), QPoint(), QPoint(0, step++ & 1 ? -120 : 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.box, &wheel);
        w.box->repaint();
    }
}
BENCHMARK(BM_WheelStepWithRepaint)->Unit(benchmark::kMicrosecond);

// A drag step and the viewport's repaint, with the check marks (0) and without (1).
void BM_DragStepWithRepaint(benchmark::State& state) {
    TOpenWindow w;
    if (!w.ready) state.SkipWithError("photo not accepted");
    w.form.SetCheckMarksShown(state.range(0) == 0);
    QWidget* viewport = w.form.findChild<QWidget*>("ScrollBox1");
    auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held) {
        QMouseEvent event(type, p, w.box->mapToGlobal(p), b, held, Qt::NoModifier);
        QApplication::sendEvent(w.box, &event);
    };
    send(QEvent::MouseButtonPress, {300, 300}, Qt::LeftButton, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        // One pixel right, then one back: the box moves each time.
        send(QEvent::MouseMove, {step++ & 1 ? 299 : 301, 300}, Qt::NoButton, Qt::LeftButton);
        viewport->repaint();
    }
    send(QEvent::MouseButtonRelease, {300, 300}, Qt::LeftButton, Qt::NoButton);
}
BENCHMARK(BM_DragStepWithRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Start-up as the user meets it: a fresh process from its start until the window is shown.
void BM_ProcessStartup(benchmark::State& state) {
    const QString folder = QCoreApplication::applicationDirPath();
    // 0: the main window; 1: the empty window; 2: a window with only texts like the main window's.
    const char* const programs[] = {"/corvantis_startup_probe", "/corvantis_empty_window",
                                    "/corvantis_texts_window"};
    const std::string command = (folder + programs[state.range(0)]).toStdString();
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("start-up failed");
}
BENCHMARK(BM_ProcessStartup)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartupForm(benchmark::State& state) {
    for (auto _ : state) {
        TForm1 form;
        form.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(form.isVisible());
    }
}
BENCHMARK(BM_StartupForm)->Unit(benchmark::kMillisecond);

void BM_StartupEmptyWindow(benchmark::State& state) {
    for (auto _ : state) {
        QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
        window.setFixedSize(831, 518);
        window.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.isVisible());
    }
}
BENCHMARK(BM_StartupEmptyWindow)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvantis

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
