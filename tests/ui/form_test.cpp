// The main window, driven as a user would, with scripted dialogs, on Qt's offscreen platform.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>
#include <deque>
#include <filesystem>

#ifndef _WIN32
#include <csignal>
#endif

#include "batch/batch.h"
#include "batch/batch_photo.h"
#include "core/session/export.h"
#include "core/files/file_io.h"
#include "core/picture/jpeg_codec.h"
#include "core/session/words.h"
#include "tests/support.h"
#include "core/checks/checks.h"
#include "core/checks/frame_check.h"
#include "ui/batch_dialogs.h"
#include "ui/batch_launcher.h"
#include "ui/mian.h"
#include "ui/placement.h"
#include "ui/program.h"
#include "ui/words.h"
#include "ui/widgets.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;
using test::TScriptedUi;
using test::TShownMessage;

// A portrait on a plain blue background, head and shoulders placed so that the frame over the
// photo at its own size takes in a standard photo: the portrait fixture pasted onto blue.
fs::path StandardPortrait(const fs::path& folder) {
    const TRgbRaster portrait = DecodeJpeg(test::ReadFile(test::FixturePath("portrait.jpg")));
    TRgbRaster canvas = test::SolidRaster(300, 400, {30, 60, 200});
    CopyRegion(canvas, {21, 40, 205, 400}, portrait, {130, 0, 314, 360});
    const fs::path path = folder / "standard.jpg";
    test::WriteFile(path, EncodeJpeg(canvas, 95));
    return path;
}

// The blue-wall portrait with its colours turned (red from green, green from blue, blue from
// red): the same person before a plain green wall, which the checks refuse.
fs::path GreenWallPortrait(const fs::path& folder) {
    TRgbRaster photo = DecodeJpeg(test::ReadFile(test::FixturePath("astronaut-blue.jpg")));
    for (int y = 0; y < photo.Height(); ++y) {
        std::uint8_t* p = photo.Row(y);
        for (int x = 0; x < photo.Width(); ++x, p += 3) {
            const std::uint8_t r = p[0];
            p[0] = p[1];
            p[1] = p[2];
            p[2] = r;
        }
    }
    const fs::path path = folder / "green.jpg";
    test::WriteFile(path, EncodeJpeg(photo, 95));
    return path;
}

}  // namespace

class FormTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void layout_data();
    void layout();
    void colours_data();
    void colours();
    void fonts();
    void startState();
    void restoreBeforeAPhotoAsksForOne();
    void realMessageBoxHasTheExactCaption();
    void photoWithoutAFaceDisablesTheSlider();
    void wholeRoad();
    void frameMarksStayWhileThePhotoIsDragged();
    void failingSaveShowsTheDefaultErrorReport();
    void tabOrder();
    void everyChineseTextHasGlyphs();
    void exitClosesTheWindow();
    void draggingTheBannerMovesTheWindow();
    void droppingAPhotoOpensIt();
    void keysOpenAndSave();
    void doubleClickFramesAStandardPortraitReadyToSave();
    void autoFrameButtonAndItsShortcut();
    void wheelZoomsOnePositionPerNotch();
    void arrowKeysMoveThePhoto();
    void photoShowsItCanBeMoved();
    void checkMarksShowWhatSavingWouldSay();
    void checkMarksLeaveThePhotoAlone();
    void qtDialogsSpeakChinese();
    void dialogsStartInTheRightPlace();
    void batchButtonSitsInFreeRoom();
    void batchResultIsTheWindowsSave_data();
    void batchResultIsTheWindowsSave();
    void droppingSeveralPhotosOrAFolderRunsTheBatch();
    void batchWritesNothingUntilItsFolderIsConfirmed();
    void batchFolderDialogsSayWhatTheyAreFor();
    void batchDialogAsksForEverythingAtOnce();
    void batchOnBlueTakesTheSubfoldersAndSumsUpByTier();
    void summaryCountsEachTier();
    void photoGivenToTheProgramOpens();
    void windowPlacement_data();
    void windowPlacement();
    void stoppingTheBatchKeepsWhatWasFinished();
    void batchOfNamesThatAreNoTextRunsToItsEnd();
    void cropIsSavedBesideThePhotoItWasCutFrom();
    void renamedOriginalsAreAskedAbout();
    void statusWordsFitOrAreCutAtTheirEnd();
    void secondPressOfADoubleClickDrags();
    void wheelDuringADragKeepsThePhotoUnderThePointer();
    void linkIsUnderlinedWithinItsLabel();
    void tabStopsOnlyWhatCanAct();
    void everyStopShowsTheFocus_data();
    void everyStopShowsTheFocus();
    void cropHasAKeyAndTooltipsNameTheKeys();
    void statusNamesWhatWasSaved();
    void statusSaysWhatToDoAfterTheCrop();
    void groupPhotoGetsTheSeveralFacesHint();
    void windowAndBatchAgreeOnEveryPhoto_data();
    void windowAndBatchAgreeOnEveryPhoto();
    void replacedBackgroundSavesAPhotoThatPasses_data();
    void replacedBackgroundSavesAPhotoThatPasses();
    void swatchReplacesWithItsColourAndReopeningRestores();
    void replaceNeedsAPhotoWithAFace();
    void replaceControlsSitInFreeRoom();
    void failedReplaceIsNotAdvisedAgain();
    void endingSignalDuringABatchWritesTheReport_data();
    void endingSignalDuringABatchWritesTheReport();
    void noticeLetsGoAfterAThrowingReplace();

  private:
    template <typename T = QWidget>
    T* Control(const char* name) {
        T* widget = form->findChild<T*>(name);
        if (!widget) qFatal("no control %s", name);
        return widget;
    }
    void Click(const char* name) { QTest::mouseClick(Control(name), Qt::LeftButton); }
    void Open(const fs::path& path) {
        ui.answers.push_back(path);
        Click("RzBmpButton1");
    }
    void Drag(QPoint from, QPoint to);
    // A mouse event on the photo box at a point given in global coordinates, as the platform
    // sends it: in the box's coordinates where the box is now.
    void SendToPhoto(QEvent::Type type, QPoint global, Qt::MouseButton button,
                     Qt::MouseButtons held);
    void Wheel(QWidget* target, int delta);
    void Drop(const QList<QUrl>& urls);
    // Scripts the batch's dialog: answered with its proposal, the results going to out, the
    // background as given (by default each photo keeps its own); records what it proposed and
    // what the summary opens.
    void ScriptBatch(const fs::path& out, std::optional<TBackdrop> background = std::nullopt);
    std::vector<TBatchChoice> proposals;
    bool acceptBatch = true;  // the dialog's answer
    int batchesEnded = 0;
    std::vector<fs::path> openedReports, openedFolders;
    // The colour of the viewport's pixel (viewport coordinates), as drawn.
    QColor ViewportPixel(QPoint at) { return Control("ScrollBox1")->grab().toImage().pixelColor(at); }

    std::unique_ptr<TForm1> form;
    TScriptedUi ui;
    std::optional<test::TTestFolder> own;
    fs::path folder;
};

void FormTest::init() {
    ui = TScriptedUi();
    acceptBatch = true;
    batchesEnded = 0;
    form = std::make_unique<TForm1>();
    connect(&form->Batch(), &TBatchLauncher::finished, this, [this] { ++batchesEnded; });
    form->SetUserInterface(&ui);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    own.emplace("form-" + std::string(QTest::currentTestFunction()));
    folder = own->Path();
}

void FormTest::cleanup() {
    form.reset();
    own.reset();
}

void FormTest::Drag(QPoint from, QPoint to) {
    QWidget* box = Control("Image1");
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, box->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(box, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void FormTest::SendToPhoto(QEvent::Type type, QPoint global, Qt::MouseButton button,
                           Qt::MouseButtons held) {
    QWidget* box = Control("Image1");
    QMouseEvent event(type, box->mapFromGlobal(global), global, button, held, Qt::NoModifier);
    QApplication::sendEvent(box, &event);
}

void FormTest::Wheel(QWidget* target, int delta) {
    const QPoint at = target->rect().center();
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

void FormTest::Drop(const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);
}

void FormTest::ScriptBatch(const fs::path& out, std::optional<TBackdrop> background) {
    proposals.clear();
    openedReports.clear();
    openedFolders.clear();
    form->Batch().askChoice = [this, out, background](
                                  const TBatchChoice& proposed,
                                  const TPhotoSurvey&) -> std::optional<TBatchChoice> {
        proposals.push_back(proposed);
        if (!acceptBatch) return std::nullopt;
        TBatchChoice chosen = proposed;
        chosen.out = out;
        chosen.background = background;
        return chosen;
    };
    form->Batch().openReport = [this](const fs::path& report) { openedReports.push_back(report); };
    form->Batch().openFolder = [this](const fs::path& out) { openedFolders.push_back(out); };
}

fs::path PathOf(const QString& text) { return fs::path(text.toStdU16String()); }

QString QtPath(const fs::path& path) { return QString::fromStdU16String(path.u16string()); }

QUrl LocalUrl(const fs::path& path) {
    return QUrl::fromLocalFile(QString::fromStdU16String(path.u16string()));
}

void FormTest::layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("visible");
    const struct {
        const char* name;
        const char* parent;
        QRect geometry;
        bool visible;
    } rows[] = {
        {"Panel6", "Form1", {0, 0, 831, 518}, true},
        {"Image3", "Panel6", {1, 1, 829, 73}, true},
        {"StatusBar1", "Panel6", {1, 493, 829, 24}, true},
        {"Panel2", "Panel6", {1, 74, 829, 419}, true},
        {"Panel3", "Panel2", {0, 0, 252, 419}, true},
        {"Panel7", "Panel3", {5, 5, 242, 100}, true},
        {"RzBmpButton1", "Panel7", {10, 3, 110, 33}, true},
        {"Label2", "Panel7", {8, 43, 48, 12}, true},
        {"Label3", "Panel7", {152, 44, 72, 12}, true},
        {"RzTrackBar1", "Panel7", {0, 56, 241, 38}, true},
        {"ScrollBox1", "Panel3", {5, 105, 242, 309}, true},
        {"Image1", "ScrollBox1", {8, 0, 241, 289}, true},
        {"Shape1", "ScrollBox1", {21, 14, 200, 280}, false},
        {"Panel4", "Panel2", {252, 0, 577, 419}, true},
        {"Image4", "Panel4", {-11, 181, 347, 169}, true},
        {"RzRichEdit2", "Panel4", {16, 46, 297, 81}, true},
        {"RzBmpButton3", "Panel4", {112, 148, 85, 33}, true},
        {"RzBmpButton5", "Panel4", {168, 58, 85, 33}, false},
        {"Shape2", "Panel4", {349, 44, 204, 284}, true},
        {"Panel5", "Panel4", {351, 46, 200, 280}, true},
        {"Image2", "Panel5", {0, 0, 200, 280}, true},
        {"RzBmpBtnSave", "Panel4", {320, 349, 110, 33}, true},
        {"RzBmpButton4", "Panel4", {472, 341, 84, 50}, true},
    };
    for (const auto& r : rows)
        QTest::newRow(r.name) << r.name << r.parent << r.geometry << r.visible;
}

void FormTest::layout() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(bool, visible);
    QWidget* widget = form->findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(widget->isVisible(), visible);
}

void FormTest::colours_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<QColor>("colour");
    const struct {
        const char* name;
        QPalette::ColorRole role;
        QColor colour;
    } rows[] = {
        {"Panel2", QPalette::Window, Qt::white},
        {"Panel3", QPalette::Window, Qt::white},
        {"Panel4", QPalette::Window, Qt::white},
        {"Panel7", QPalette::Window, Qt::white},
        {"ScrollBox1", QPalette::Window, Qt::white},
        {"Panel5", QPalette::Window, QColor(255, 255, 128)},
        {"Panel5Caption", QPalette::WindowText, QColor(128, 128, 128)},
        {"Label2", QPalette::WindowText, QColor(128, 128, 128)},
        {"Label3", QPalette::WindowText, QColor(0, 90, 181)},
        {"RzRichEdit2", QPalette::Text, Qt::red},
        {"RzRichEdit2", QPalette::Base, Qt::white},
        {"RzLine1", QPalette::Window, QColor(0, 128, 0)},
        {"RzLine4", QPalette::Window, QColor(0, 128, 0)},
    };
    for (const auto& r : rows)
        QTest::newRow(qPrintable(QString("%1 %2").arg(r.name).arg(int(r.role))))
            << r.name << int(r.role) << r.colour;
}

void FormTest::colours() {
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QColor, colour);
    QWidget* widget = form->findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->palette().color(QPalette::ColorRole(role)), colour);
}

void FormTest::fonts() {
    QCOMPARE(form->font().pixelSize(), 12);
    QCOMPARE(Control("RzRichEdit2")->font().pixelSize(), 12);
    QCOMPARE(Control("Panel5Caption")->font().pixelSize(), 21);
    QVERIFY(Control("Label3")->font().underline());
    // 宋体 first wherever it is installed; elsewhere the first installed stand-in, which is the
    // font the window draws with.
    const QStringList installed = QFontDatabase::families();
    if (installed.contains("宋体") || installed.contains("SimSun", Qt::CaseInsensitive))
        QCOMPARE(form->font().families().value(0), QString("宋体"));
    else
        QCOMPARE(QFontInfo(form->font()).family(), form->font().families().value(0));
    // Controls of a size of their own, and the link, draw in the window's typeface.
    for (const char* name : {"Panel5Caption", "SwatchBlue", "Label3", "RzRichEdit2"})
        QCOMPARE(QFontInfo(Control(name)->font()).family(), QFontInfo(form->font()).family());
    QCOMPARE(Control("SwatchBlue")->font().pixelSize(), 14);
    // The Shape2 outline is sky blue where it is drawn.
    const QImage outline = Control("Shape2")->grab().toImage();
    QCOMPARE(outline.pixelColor(0, 100), QColor(166, 202, 240));
    QCOMPARE(outline.pixelColor(1, 100), QColor(166, 202, 240));
}

void FormTest::startState() {
    QCOMPARE(form->size(), QSize(831, 518));
    QVERIFY(form->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(form->windowTitle(), QString("Corvantis"));
    // The icon, read while the window was built, is the program's own once it is shown.
    const QImage icon(QCoreApplication::applicationDirPath() + "/corvantis.png");
    QCOMPARE(form->windowIcon().pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32),
             icon.convertToFormat(QImage::Format_ARGB32));
    auto* slider = Control<QSlider>("RzTrackBar1");
    QVERIFY(!slider->isEnabled());
    QCOMPARE(slider->value(), 0);
    QCOMPARE(slider->minimum(), -20);
    QCOMPARE(slider->maximum(), 20);
    QVERIFY(!Control("RzBmpButton5")->isVisible());
    QVERIFY(!form->Workspace().Result());
    QCOMPARE(Control<QLabel>("Panel5Caption")->text(), QString("标准照片"));
    const QStringList lines = Control<QPlainTextEdit>("RzRichEdit2")->toPlainText().split('\n');
    QCOMPARE(lines, QStringList({"裁剪后合格的照片要求为：", "1、无白色边框",
                                 "2、背景色为蓝、红或白色单色",
                                 "3、生成人像头部距离照片左、上、右距离大约为0.5cm"}));
    QVERIFY(Control<QPlainTextEdit>("RzRichEdit2")->isReadOnly());
}

void FormTest::restoreBeforeAPhotoAsksForOne() {
    QTest::mouseClick(Control("Label3"), Qt::LeftButton, {}, QPoint(5, 5));
    Click("RzBmpButton3");
    const TShownMessage expected{"请先读取照片！", "错误提示", TMessageKind::Error};
    QCOMPARE(ui.messages.size(), std::size_t{2});
    QVERIFY(ui.messages[0] == expected && ui.messages[1] == expected);
}

void FormTest::realMessageBoxHasTheExactCaption() {
    form->SetUserInterface(nullptr);
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        box->accept();
    });
    Click("RzBmpButton3");
    QCOMPARE(title, QString("错误提示"));
    QCOMPARE(text, QString("请先读取照片！"));
    QCOMPARE(icon, QMessageBox::Critical);
}

void FormTest::photoWithoutAFaceDisablesTheSlider() {
    Open(test::FixturePath("no-face.jpg"));
    QVERIFY(!Control("RzTrackBar1")->isEnabled());
    QCOMPARE(ui.messages.size(), std::size_t{1});
    QCOMPARE(ui.messages[0].text, std::string("请选择标准照照片！"));
    Open(test::FixturePath("portrait.jpg"));
    QVERIFY(Control("RzTrackBar1")->isEnabled());
}

void FormTest::wholeRoad() {
    Open(StandardPortrait(folder));
    QVERIFY(ui.messages.empty());
    auto* slider = Control<QSlider>("RzTrackBar1");
    QVERIFY(slider->isEnabled());
    QWidget* box = Control("Image1");
    QCOMPARE(box->geometry(), QRect(8, 0, 300, 400));

    // Zoom in and back: the box follows the view.
    slider->setValue(4);
    QCOMPARE(form->Workspace().ZoomPosition(), 4);
    QCOMPARE(box->size(), QSize(360, 480));
    slider->setValue(0);
    QCOMPARE(box->size(), QSize(300, 400));

    // Drag a little and back again.
    Drag({50, 50}, {55, 53});
    QCOMPARE(box->pos(), QPoint(13, 3));
    Drag({50, 50}, {45, 47});
    QCOMPARE(box->pos(), QPoint(8, 0));

    // What the viewport shows is the photo under the box.
    const QImage viewport = Control("ScrollBox1")->grab().toImage();
    const TRgb expected = PixelAt(*form->Workspace().WorkingPhoto(), 100, 150);
    QCOMPARE(viewport.pixelColor(108, 150), QColor(expected.r, expected.g, expected.b));

    Click("RzBmpButton3");
    QVERIFY(form->Workspace().Result());
    const QImage preview = Control("Image2")->grab().toImage();
    const TRgb corner = PixelAt(*form->Workspace().Result(), 100, 200);
    QCOMPARE(preview.pixelColor(100, 200), QColor(corner.r, corner.g, corner.b));

    ui.answers.push_back(folder / "face");
    Click("RzBmpBtnSave");
    const fs::path saved = folder / "face.jpg";
    QCOMPARE(ui.messages.size(), std::size_t{1});
    QCOMPARE(ui.messages[0].text,
             "请注意：您生成的照片文件为：" + PathToUtf8(fs::path(saved).make_preferred()));
    const std::vector<std::uint8_t> bytes = test::ReadFile(saved);
    const std::vector<std::uint8_t> jpeg = EncodeUnderLimit(*form->Workspace().Result()).bytes;
    QCOMPARE(bytes.size(), jpeg.size() + 9);
    QVERIFY(jpeg.size() <= kMaxUploadBytes);
    QCOMPARE(DammCheckDigit(std::string(bytes.end() - 9, bytes.end())), '0');
    QCOMPARE(DecodeJpeg(bytes).Size(), (TSize{200, 280}));
}

void FormTest::frameMarksStayWhileThePhotoIsDragged() {
    Open(test::FixturePath("portrait.jpg"));
    QWidget* viewport = Control("ScrollBox1");
    const QColor green(0, 128, 0);
    auto marksAt = [&] {
        const QImage image = viewport->grab().toImage();
        return image.pixelColor(100, 14) == green && image.pixelColor(100, 295) == green &&
               image.pixelColor(20, 150) == green && image.pixelColor(221, 150) == green;
    };
    QVERIFY(marksAt());
    const QRect before = Control("RzLine1")->geometry();
    Drag({100, 100}, {60, 70});
    QCOMPARE(Control("Image1")->pos(), QPoint(-32, -30));
    QVERIFY(marksAt());
    QCOMPARE(Control("RzLine1")->geometry(), before);
}

void FormTest::failingSaveShowsTheDefaultErrorReport() {
    Open(StandardPortrait(folder));
    Click("RzBmpButton3");
    ui.answers.push_back(folder / "missing" / "face.jpg");
    Click("RzBmpBtnSave");
    QCOMPARE(ui.messages.size(), std::size_t{1});
    QCOMPARE(ui.messages[0].caption, std::string("Corvantis"));
    QCOMPARE(ui.messages[0].kind, TMessageKind::Error);
#ifdef _WIN32
    const int missingFolder = 3;  // ERROR_PATH_NOT_FOUND, in the system's own words
#else
    const int missingFolder = ENOENT;
#endif
    QCOMPARE(ui.messages[0].text, DefaultErrorText(SystemErrorText(missingFolder)));
    QVERIFY(form->Workspace().Result());
    // The window carries on.
    ui.answers.push_back(folder / "face.jpg");
    Click("RzBmpBtnSave");
    QCOMPARE(ui.messages.size(), std::size_t{2});
    QVERIFY(fs::exists(folder / "face.jpg"));
}

void FormTest::tabOrder() {
    Open(test::FixturePath("portrait.jpg"));
    const QStringList expected = {"RzTrackBar1",  "RzBmpButton1", "RzBmpBtnSave",
                                  "RzBmpButton3", "RzBmpButton4", "RzRichEdit2"};
    QStringList order;
    QWidget* w = Control("RzTrackBar1");
    for (int i = 0; i < 200 && order.size() < expected.size(); ++i, w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() &&
            !w->objectName().isEmpty())
            order << w->objectName();
    QCOMPARE(order, expected);
}

void FormTest::everyChineseTextHasGlyphs() {
    const char* labels[] = {"Label2", "Label3", "Panel5Caption"};
    for (const char* name : labels) {
        auto* label = Control<QLabel>(name);
        const QFontMetrics metrics(label->font());
        for (const QChar c : label->text()) QVERIFY2(metrics.inFont(c), qPrintable(label->text()));
    }
    auto* edit = Control<QPlainTextEdit>("RzRichEdit2");
    const QFontMetrics metrics(edit->font());
    for (const QChar c : edit->toPlainText())
        if (c != '\n') QVERIFY2(metrics.inFont(c), qPrintable(QString(c)));
}

void FormTest::exitClosesTheWindow() {
    Click("RzBmpButton4");
    QTRY_VERIFY(!form->isVisible());
}

void FormTest::draggingTheBannerMovesTheWindow() {
    QWidget* banner = Control("Image3");
    const QPoint start = form->pos();
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, banner->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(banner, &event);
    };
    send(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {60, 40}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {60, 40}, Qt::LeftButton, Qt::NoButton);
    // The offscreen platform cannot move windows itself, so the window follows the mouse.
    QCOMPARE(form->pos(), start + QPoint(50, 30));
}

void FormTest::droppingAPhotoOpensIt() {
    QMimeData data;
    data.setUrls(
        {QUrl::fromLocalFile(QString::fromStdString(test::FixturePath("portrait.jpg").string()))});
    QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);
    QVERIFY(Control("RzTrackBar1")->isEnabled());
    QVERIFY(ui.dialogs.empty());  // no dialog: the dropped file is the choice
    QVERIFY(ui.messages.empty());
    // Something that is not a local file is not taken (several files make a batch: see
    // droppingSeveralPhotosOrAFolderRunsTheBatch).
    QMimeData remote;
    remote.setUrls({QUrl("https://example.invalid/a.jpg")});
    QDragEnterEvent refused(QPoint(400, 300), Qt::CopyAction, &remote, Qt::LeftButton,
                            Qt::NoModifier);
    refused.setAccepted(false);
    QApplication::sendEvent(form.get(), &refused);
    QVERIFY(!refused.isAccepted());
}

void FormTest::keysOpenAndSave() {
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(ui.dialogs.size(), std::size_t{1});
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(ui.messages.size(), std::size_t{1});
    QCOMPARE(ui.messages[0].text, std::string("请先裁剪或压缩照片！"));
}

void FormTest::doubleClickFramesAStandardPortraitReadyToSave() {
    Open(test::FixturePath("astronaut-blue.jpg"));
    QVERIFY(ui.messages.empty());
    QTest::mouseDClick(Control("Image1"), Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(form->StatusText(), QString("已自动对齐头像；可用滑块和鼠标微调。"));
    // The slider shows the zoom chosen; the head's labels land where the format asks.
    auto* slider = Control<QSlider>("RzTrackBar1");
    QCOMPARE(slider->value(), form->Workspace().ZoomPosition());
    QVERIFY(form->Workspace().ZoomPosition() < 0);
    const TSize view = form->Workspace().BoxSize();
    const TPoint box = form->Workspace().BoxPosition();
    const double s = view.width / 560.0;
    const double headLeft = 193 * s + box.x - 21, headRight = 342 * s + box.x - 21;
    const double crown = 215 * (view.height / 720.0) + box.y - 14;
    QVERIFY2(std::abs((headLeft + headRight) / 2 - 100) < 6, qPrintable(QString::number(headLeft)));
    QVERIFY(std::abs(headRight - headLeft - 120) < 12);
    QVERIFY(std::abs(crown - 40) < 8);
    // Crop and save: nothing else needed.
    Click("RzBmpButton3");
    ui.answers.push_back(folder / "framed.jpg");
    Click("RzBmpBtnSave");
    QCOMPARE(ui.messages.size(), std::size_t{1});
    QCOMPARE(ui.messages[0].caption, std::string("信息提示"));
    QVERIFY(fs::exists(folder / "framed.jpg"));
}

void FormTest::autoFrameButtonAndItsShortcut() {
    auto* button = Control<QAbstractButton>("AutoFrame");
    QVERIFY(button->isVisible());
    QVERIFY(!button->isEnabled());  // nothing to frame yet
    QVERIFY(button->toolTip().contains("Ctrl+F"));
    // Inside the panel, clear of every listed control.
    for (const char* name : {"RzBmpButton1", "Label2", "Label3", "RzTrackBar1"})
        QVERIFY2(!button->geometry().intersects(Control(name)->geometry()), name);
    Open(test::FixturePath("hopper-blue.jpg"));
    QVERIFY(button->isEnabled());
    Click("AutoFrame");
    const int zoom = form->Workspace().ZoomPosition();
    QVERIFY(zoom != 0);
    // Back to the photo's own size, and again from the keyboard.
    QTest::mouseClick(Control("Label3"), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(form->Workspace().ZoomPosition(), 0);
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(form->Workspace().ZoomPosition(), zoom);
    // Fine-tuning works as before: the next drag is the user's, and the notice gives way.
    Drag({100, 100}, {101, 100});
    QVERIFY(!form->StatusText().startsWith("已自动对齐"));
    // A photo without a face leaves nothing to frame.
    Open(test::FixturePath("no-face.jpg"));
    QVERIFY(!button->isEnabled());
}

void FormTest::wheelZoomsOnePositionPerNotch() {
    Open(test::FixturePath("portrait.jpg"));
    QWidget* photo = Control("Image1");
    Wheel(photo, 120);
    QCOMPARE(form->Workspace().ZoomPosition(), 1);
    Wheel(photo, 240);
    QCOMPARE(form->Workspace().ZoomPosition(), 3);
    Wheel(photo, 60);  // half a notch (a touchpad): not yet
    QCOMPARE(form->Workspace().ZoomPosition(), 3);
    Wheel(photo, 60);
    QCOMPARE(form->Workspace().ZoomPosition(), 4);
    Wheel(photo, -120);
    QCOMPARE(form->Workspace().ZoomPosition(), 3);
    QCOMPARE(Control<QSlider>("RzTrackBar1")->value(), 3);
    // Over the slider, one notch is one position too.
    Wheel(Control("RzTrackBar1"), -120);
    QCOMPARE(form->Workspace().ZoomPosition(), 2);
}

void FormTest::arrowKeysMoveThePhoto() {
    Open(test::FixturePath("portrait.jpg"));  // 512 x 512 at (8, 0): room both ways
    QWidget* photo = Control("Image1");
    QTest::mouseClick(photo, Qt::LeftButton, {}, QPoint(50, 50));
    QVERIFY(photo->hasFocus());
    const QPoint start = photo->pos();
    QTest::keyClick(photo, Qt::Key_Left);
    QCOMPARE(photo->pos(), start + QPoint(-1, 0));
    QTest::keyClick(photo, Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(photo->pos(), start + QPoint(-1, -10));
    // Not past the drag limits: the box's left may not come right of the frame's (21).
    for (int i = 0; i < 5; ++i) QTest::keyClick(photo, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(photo->pos().x(), 21);
    QTest::keyClick(photo, Qt::Key_Plus);
    QCOMPARE(form->Workspace().ZoomPosition(), 1);
    QTest::keyClick(photo, Qt::Key_Minus);
    QCOMPARE(form->Workspace().ZoomPosition(), 0);
    // The focus is shown: a dotted line inside the viewport's edge.
    const QImage viewport = Control("ScrollBox1")->grab().toImage();
    int dots = 0;
    for (int y = 100; y < 200; ++y) dots += viewport.pixelColor(0, y) == QColor(0, 90, 181);
    QVERIFY(dots >= 30);
}

void FormTest::photoShowsItCanBeMoved() {
    QWidget* photo = Control("Image1");
    QCOMPARE(photo->cursor().shape(), Qt::OpenHandCursor);
    Open(test::FixturePath("portrait.jpg"));
    QTest::mousePress(photo, Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(photo->cursor().shape(), Qt::ClosedHandCursor);
    QTest::mouseRelease(photo, Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(photo->cursor().shape(), Qt::OpenHandCursor);
}

// A blue photo covering the frame: all marks green; something else at the frame's left edge:
// red exactly where the check would fail, and a crop then is refused.
void FormTest::checkMarksShowWhatSavingWouldSay() {
    // Blue all round a narrow head-and-shoulders, 400 x 400 at (8, 0).
    const TRgbRaster portrait = DecodeJpeg(test::ReadFile(test::FixturePath("portrait.jpg")));
    TRgbRaster canvas = test::SolidRaster(400, 400, {30, 60, 200});
    CopyRegion(canvas, {60, 60, 170, 400}, portrait, {170, 0, 280, 340});
    test::WriteFile(folder / "blue.jpg", EncodeJpeg(canvas, 95));
    Open(folder / "blue.jpg");
    const QColor green(0, 128, 0), red(255, 0, 0);
    const std::vector<TPoint> border = BorderSamplePoints({200, 280});
    auto markColour = [&](TPoint p) { return ViewportPixel({21 + p.x, 14 + p.y}); };
    for (const TPoint& p : border) QCOMPARE(markColour(p), green);
    Drag({100, 100}, {100, 100});  // touching the photo: the status says what the marks show
    QCOMPARE(form->StatusText(), QString("背景：蓝色，可以裁剪保存"));
    // Drag right: the white beyond the photo's left edge enters the frame's left side.
    Drag({100, 100}, {115, 100});
    QCOMPARE(Control("Image1")->pos(), QPoint(23, 0));
    for (const TPoint& p : border)
        QVERIFY2(markColour(p) == (p.x < 2 ? red : green),
                 qPrintable(QString("%1,%2").arg(p.x).arg(p.y)));
    QCOMPARE(form->StatusText(), QString("左上角不是同一种背景色"));
    // Saving agrees, and afterwards the status still says where.
    Click("RzBmpButton3");
    ui.answers.push_back(folder / "refused.jpg");
    Click("RzBmpBtnSave");
    QCOMPARE(ui.messages.size(), std::size_t{1});
    QCOMPARE(ui.messages[0].text, std::string("照片不是标准照或背景颜色不是蓝、红或白色，不能保存！"));
    QCOMPARE(form->StatusText(), QString("左上角不是同一种背景色"));
    // Back under the frame: green, and saving works.
    Drag({100, 100}, {85, 100});
    for (const TPoint& p : border) QCOMPARE(markColour(p), green);
}

void FormTest::checkMarksLeaveThePhotoAlone() {
    Open(test::FixturePath("portrait.jpg"));
    const QImage shown = Control("ScrollBox1")->grab().toImage();
    const TRgbRaster expected = form->Workspace().RenderViewport();
    // Every pixel away from the marks and the frame lines is the photo's.
    QRegion covered;
    for (const auto& m : static_cast<TCheckMarks*>(Control("CheckMarks"))->Marks())
        covered += TCheckMarks::MarkRect(m.at);
    for (const char* line : {"RzLine1", "RzLine2", "RzLine3", "RzLine4"})
        covered += Control(line)->geometry();
    QCOMPARE(static_cast<TCheckMarks*>(Control("CheckMarks"))->Marks().size(), std::size_t{14});
    int compared = 0;
    for (int y = 0; y < 309; ++y)
        for (int x = 0; x < 242; ++x) {
            if (covered.contains(QPoint(x, y))) continue;
            const TRgb p = PixelAt(expected, x, y);
            QCOMPARE(shown.pixelColor(x, y), QColor(p.r, p.g, p.b));
            ++compared;
        }
    QVERIFY(compared > 70000);
}

void FormTest::qtDialogsSpeakChinese() {
    QVERIFY(InstallChineseTranslation());
    QMessageBox box(QMessageBox::Information, "提示", "x", QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), QString("确定"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QString("取消"));
}

void FormTest::dialogsStartInTheRightPlace() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QCOMPARE(form->OpenDialogFolder(), QDir(pictures).exists() ? pictures : QDir::homePath());
    QCOMPARE(QFileInfo(form->ProposedSavePath()).fileName(), QString("报名照.jpg"));
    Open(StandardPortrait(folder));
    QCOMPARE(QFileInfo(form->ProposedSavePath()).fileName(), QString("standard_报名照.jpg"));
}

void FormTest::batchButtonSitsInFreeRoom() {
    auto* button = Control<QAbstractButton>("BatchButton");
    QVERIFY(button->isVisible());
    QVERIFY(button->isEnabled());  // a batch needs no photo in the window
    QCOMPARE(button->parentWidget()->objectName(), QString("Panel4"));
    for (const char* name : {"RzRichEdit2", "RzBmpButton3", "RzBmpButton5", "Image4", "Shape2",
                             "Panel5", "RzBmpBtnSave", "RzBmpButton4"})
        QVERIFY2(!button->geometry().intersects(Control(name)->geometry()), name);
    QVERIFY(QRect(QPoint(0, 0), Control("Panel4")->size()).contains(button->geometry()));
}

void FormTest::batchResultIsTheWindowsSave_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("cutTop");  // rows cut off the photo's top
    QTest::newRow("blue background, head framed smaller") << "astronaut-blue.jpg" << 0;
    QTest::newRow("blue background, head framed larger") << "hopper-blue.jpg" << 0;
    // The crown 20 rows below the photo's top: the plain wall is extended above it, and the head
    // sits as asked.
    QTest::newRow("crown near the photo's top") << "hopper-blue.jpg" << 263;
}

// The window's crop after 自动对齐 and the batch's are the same pixels, and the saved files the
// same JPEG data; only the codes behind differ.
void FormTest::batchResultIsTheWindowsSave() {
    QFETCH(QString, fixture);
    QFETCH(int, cutTop);
    fs::path photo = test::FixturePath(fixture.toStdString());
    if (cutTop > 0) {
        const TRgbRaster whole = DecodeJpeg(test::ReadFile(photo));
        TRgbRaster cut = TRgbRaster::MakeWhite(whole.Width(), whole.Height() - cutTop);
        CopyRegion(cut, {0, 0, cut.Width(), cut.Height()}, whole,
                   {0, cutTop, whole.Width(), whole.Height()});
        photo = folder / "cut.jpg";
        test::WriteFile(photo, EncodeJpeg(cut, 95));
    }
    Open(photo);
    Click("AutoFrame");
    Click("RzBmpButton3");
    QVERIFY(form->Workspace().Result());
    const TRgbRaster windowResult = *form->Workspace().Result();
    const QString windowStatus = form->StatusText();
    ui.answers.push_back(folder / "window.jpg");
    Click("RzBmpBtnSave");
    QCOMPARE(ui.messages.size(), std::size_t{1});
    QCOMPARE(ui.messages[0].caption, std::string("信息提示"));
    const std::vector<std::uint8_t> windowFile = test::ReadFile(folder / "window.jpg");

    // One photo by the batch's worker, keeping its crop.
    TBatchWorker worker(PathOf(QCoreApplication::applicationDirPath()));
    TTrailerCodes codes;
    TPhotoOptions keep;
    keep.keepResult = true;
    const TPhotoOutcome outcome = worker.Process({photo, folder / "worker.jpg"}, codes, keep);
    QCOMPARE(int(outcome.status), int(TPhotoStatus::Saved));
    QVERIFY(outcome.result && *outcome.result == windowResult);
    // The window's status line after the crop gives the verdict the batch gives, and what it
    // names is among the batch's hints, worded for the report's reader.
    const TPhotoHints hints = form->Session().Hints();
    QVERIFY(outcome.verdict == hints.verdict);
    const QString notice = QString::fromStdString(
        ResultNotice(form->Session().ResultVerdict(), windowResult.Size(), hints));
    // Words too long for the status bar end in "…".
    QVERIFY2(windowStatus == notice ||
                 (windowStatus.endsWith("…") && notice.startsWith(windowStatus.chopped(1))),
             qPrintable(windowStatus));
    for (const THint h : hints.verdict.findings) {
        const std::string worded = HintText(h, hints.face, TAudience::Report);
        QVERIFY2(
            std::find(outcome.hints.begin(), outcome.hints.end(), worded) != outcome.hints.end(),
            worded.c_str());
    }
    if (cutTop > 0) QVERIFY(form->Session().Hints().framing.empty());

    // And the whole batch, dropped on the window with another photo.
    ScriptBatch(folder / "out");
    Drop({LocalUrl(photo), LocalUrl(test::FixturePath("no-face.jpg"))});
    QTRY_COMPARE_WITH_TIMEOUT(batchesEnded, 1, 60000);
    const fs::path batchPath =
        folder / "out" / PathFromUtf8(PathToUtf8(photo.stem()) + "_报名照.jpg");
    const std::vector<std::uint8_t> batchFile = test::ReadFile(batchPath);
    QCOMPARE(batchFile.size(), windowFile.size());
    QVERIFY(std::equal(windowFile.begin(), windowFile.end() - 9, batchFile.begin()));
    QVERIFY(std::string(windowFile.end() - 9, windowFile.end()) !=
            std::string(batchFile.end() - 9, batchFile.end()));
    QCOMPARE(DammCheckDigit(std::string(batchFile.end() - 9, batchFile.end())), '0');
}

void FormTest::droppingSeveralPhotosOrAFolderRunsTheBatch() {
    const fs::path photos = folder / PathFromUtf8("照片");
    fs::create_directories(photos);
    for (const char* name : {"astronaut-blue.jpg", "hopper-blue.jpg", "no-face.jpg"})
        fs::copy_file(test::FixturePath(name), photos / name);
    // A folder: every photo in it, a summary at the end.
    const fs::path out = folder / PathFromUtf8("结果");
    ScriptBatch(out);
    Drop({LocalUrl(photos)});
    QVERIFY(form->Batch().IsRunning());
    QVERIFY(form->Batch().ProgressDialog() && form->Batch().ProgressDialog()->isVisible());
    // Asked first: the folder dropped, the results proposed in 报名照 beside it, the colour
    // chosen in the window (blue until another is), no subfolders where none holds a photo.
    QCOMPARE(proposals.size(), std::size_t{1});
    QCOMPARE(proposals[0].inputs, std::vector<fs::path>{photos});
    QCOMPARE(proposals[0].out, folder / PathFromUtf8("报名照"));
    QCOMPARE(proposals[0].background, std::optional<TBackdrop>(TBackdrop::Blue));
    QVERIFY(!proposals[0].subfolders);
    QTRY_COMPARE_WITH_TIMEOUT(batchesEnded, 1, 60000);
    // The status line says what was done and where the report is (whole in its tooltip).
    QCOMPARE(Control("StatusMessage")->toolTip(),
             "批量处理：已保存 2 张，1 张需要处理；报告：" +
                 QtPath(fs::absolute(out) / PathFromUtf8("报告.html")));
    QVERIFY(fs::exists(out / PathFromUtf8("astronaut-blue_报名照.jpg")));
    QVERIFY(fs::exists(out / PathFromUtf8("hopper-blue_报名照.jpg")));
    QVERIFY(!fs::exists(out / PathFromUtf8("no-face_报名照.jpg")));
    QCOMPARE(form->Batch().LastSummary().exitStatus, 1);
    QVERIFY(!form->Batch().ProgressDialog());
    QVERIFY(form->Batch().SummaryDialog() && form->Batch().SummaryDialog()->isVisible());
    // The window's own photo is untouched: nothing was opened in it, and no message shown.
    QVERIFY(!form->Workspace().WorkingPhoto());
    QVERIFY(ui.messages.empty());

    // Two files; the dialog cancelled: nothing happens.
    acceptBatch = false;
    Drop({LocalUrl(photos / "astronaut-blue.jpg"), LocalUrl(photos / "hopper-blue.jpg")});
    QCOMPARE(proposals.size(), std::size_t{2});
    QCOMPARE(proposals[1].inputs, (std::vector<fs::path>{photos / "astronaut-blue.jpg",
                                                         photos / "hopper-blue.jpg"}));
    QVERIFY(!form->Batch().IsRunning());
    QCOMPARE(batchesEnded, 1);
    // A folder that cannot take the results: the message, no report.
    acceptBatch = true;
    test::WriteFile(folder / "file", {'x'});
    ScriptBatch(folder / "file");
    Drop({LocalUrl(photos / "astronaut-blue.jpg"), LocalUrl(photos / "hopper-blue.jpg")});
    QTRY_COMPARE_WITH_TIMEOUT(batchesEnded, 2, 60000);
    QCOMPARE(ui.messages.size(), std::size_t{1});
    QVERIFY(ui.messages[0].text.rfind("输出位置不是文件夹", 0) == 0);
    QVERIFY(!form->Batch().SummaryDialog());
}

// A photo whose name is no valid text (GBK from a ZIP made on a Chinese Windows, unzipped on
// Linux): the progress shows its bytes as \xNN, and the batch runs to its report.
void FormTest::batchOfNamesThatAreNoTextRunsToItsEnd() {
#ifdef _WIN32
    QSKIP("Windows names are always text");
#else
    const fs::path photos = folder / "zip";
    fs::create_directories(photos);
    // 张三.jpg in GBK beside a photo with a name that is text.
    fs::copy_file(test::FixturePath("astronaut-blue.jpg"), photos / "\xD5\xC5\xC8\xFD.jpg");
    fs::copy_file(test::FixturePath("hopper-blue.jpg"), photos / "lisi.jpg");
    const fs::path out = folder / "zip-out";
    ScriptBatch(out);
    form->Batch().Run({photos});
    QTRY_COMPARE_WITH_TIMEOUT(batchesEnded, 1, 60000);
    const auto& outcomes = form->Batch().LastSummary().report.outcomes;
    QCOMPARE(outcomes.size(), std::size_t{2});
    for (const TPhotoOutcome& o : outcomes) QCOMPARE(int(o.status), int(TPhotoStatus::Saved));
    QVERIFY(fs::exists(out / "\xD5\xC5\xC8\xFD_\xE6\x8A\xA5\xE5\x90\x8D\xE7\x85\xA7.jpg"));
    QVERIFY(fs::exists(out / PathFromUtf8("lisi_报名照.jpg")));
    QVERIFY(fs::exists(out / PathFromUtf8("报告.html")));
    QVERIFY(form->isVisible());  // the window lives on
#endif
}

// Nothing is written unless the person starts the batch in its dialog.
void FormTest::batchWritesNothingUntilItsFolderIsConfirmed() {
    const fs::path out = folder / "out";
    ScriptBatch(out);
    acceptBatch = false;
    const fs::path photo = test::FixturePath("astronaut-blue.jpg");
    Drop({LocalUrl(photo), LocalUrl(test::FixturePath("no-face.jpg"))});
    QCOMPARE(proposals.size(), std::size_t{1});
    QVERIFY(!form->Batch().IsRunning());
    QVERIFY(!form->Batch().ProgressDialog());
    QVERIFY(!fs::exists(out));
    QCOMPARE(batchesEnded, 0);
    QVERIFY(ui.messages.empty());
}

// The 批量处理 button's dialog: the photos' folder chosen in it (from the Pictures folder) is
// surveyed, its subfolders' photos counted and taken, the results proposed in a new 报名照
// beside it and never among the photos; the background is the window's colour.
void FormTest::batchDialogAsksForEverythingAtOnce() {
    const fs::path photos = folder / PathFromUtf8("三年二班");
    fs::create_directories(photos / PathFromUtf8("补交"));
    for (const char* name : {"a.jpg", "b.jpg", "c.jpeg"})
        fs::copy_file(test::FixturePath("astronaut-blue.jpg"), photos / name);
    for (const char* name : {"d.jpg", "e.JPG"})
        fs::copy_file(test::FixturePath("hopper-blue.jpg"), photos / PathFromUtf8("补交") / name);
    Click("SwatchRed");  // without a photo: nothing is chosen
    QCOMPARE(form->Batch().ChosenBackground(), std::optional<TBackdrop>(TBackdrop::Blue));
    Open(test::FixturePath("hopper.jpg"));
    Click("SwatchRed");
    QTRY_COMPARE(form->Session().ReplacedBackdrop(), std::optional<TBackdrop>(TBackdrop::Red));

    // The launcher's own proposal with nothing chosen yet, in the dialog as it shows it.
    std::vector<std::pair<TBatchChoice, TPhotoSurvey>> asks;
    form->Batch().askChoice = [&](const TBatchChoice& proposed,
                                  const TPhotoSurvey& survey) -> std::optional<TBatchChoice> {
        asks.emplace_back(proposed, survey);
        return std::nullopt;
    };
    Click("BatchButton");
    QCOMPARE(asks.size(), std::size_t{1});
    TBatchDialog dialog(asks[0].first, asks[0].second, form.get());
    QStringList asked;
    dialog.askFolder = [&](const QString& title, const QString& start) {
        asked << title + " | " + start;
        return std::optional<fs::path>(photos);
    };
    dialog.show();
    auto* start = dialog.findChild<QPushButton*>("BatchStart");
    auto* problem = dialog.findChild<QLabel*>("BatchProblem");
    auto* subfolders = dialog.findChild<QCheckBox*>("BatchSubfolders");
    // Nothing chosen: it cannot start, and says why.
    QVERIFY(!start->isEnabled());
    QCOMPARE(problem->text(), QString("请选择照片所在的文件夹"));
    QVERIFY(dialog.findChild<QRadioButton*>("BatchRed")->isChecked());
    QTest::mouseClick(dialog.findChild<QPushButton*>("BatchPhotosBrowse"), Qt::LeftButton);
    QCOMPARE(asked, QStringList{"选择照片所在的文件夹 | " + PicturesFolder()});
    QCOMPARE(dialog.findChild<QLineEdit*>("BatchPhotos")->text(),
             QtPath(fs::absolute(photos).make_preferred()));
    QCOMPARE(dialog.findChild<QLabel*>("BatchFound")->text(), QString("文件夹中有 3 张照片"));
    QCOMPARE(subfolders->text(), QString("包括子文件夹中的 2 张照片（补交）"));
    QVERIFY(subfolders->isChecked() && subfolders->isEnabled());
    QCOMPARE(dialog.findChild<QLabel*>("BatchTotal")->text(), QString("共 5 张照片"));
    QCOMPARE(dialog.Choice().out, folder / PathFromUtf8("报名照"));
    QVERIFY(start->isEnabled());
    QVERIFY(!problem->isVisible());
    QVERIFY(dialog.findChild<QRadioButton*>("BatchRed")->isChecked());  // the colour stays
    subfolders->click();
    QCOMPARE(dialog.findChild<QLabel*>("BatchTotal")->text(), QString("共 3 张照片"));
    QVERIFY(!dialog.Choice().subfolders);
    subfolders->click();
    // The photos' own folder as the output: refused.
    asked.clear();
    QTest::mouseClick(dialog.findChild<QPushButton*>("BatchOutBrowse"), Qt::LeftButton);
    QCOMPARE(asked, QStringList{"选择报名照的保存文件夹 | " + QtPath(folder)});
    QVERIFY(!start->isEnabled());
    QVERIFY(problem->isVisible());
    QCOMPARE(problem->text(), QString("报名照不能保存到照片所在的文件夹，请另选一个文件夹"));
    // The proposal comes back with a click.
    auto* proposal = dialog.findChild<QPushButton*>("BatchUseProposal");
    QVERIFY(proposal->isVisible());
    QCOMPARE(proposal->text(), QString("改用 报名照"));
    proposal->click();
    QCOMPARE(dialog.Choice().out, folder / PathFromUtf8("报名照"));
    QVERIFY(start->isEnabled() && !proposal->isVisible());
    dialog.SetOutFolder(folder / "out");
    QTest::mouseClick(dialog.findChild<QRadioButton*>("BatchKeepBackground"), Qt::LeftButton);
    QVERIFY(start->isEnabled());
    // Enter starts it, with the focus where the last click left it.
    QTest::keyClick(dialog.findChild<QRadioButton*>("BatchKeepBackground"), Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.Choice().background, std::optional<TBackdrop>());

    // As the launcher runs what the dialog gave.
    form->Batch().askChoice = [&](const TBatchChoice&, const TPhotoSurvey&) {
        return std::optional<TBatchChoice>(dialog.Choice());
    };
    Click("BatchButton");
    QTRY_COMPARE_WITH_TIMEOUT(batchesEnded, 1, 60000);
    const TBatchSummary& summary = form->Batch().LastSummary();
    QCOMPARE(summary.report.outcomes.size(), std::size_t{5});  // the subfolder's photos too
    QVERIFY(fs::exists(folder / "out" / PathFromUtf8("d_报名照.jpg")));
    for (const TPhotoOutcome& o : summary.report.outcomes) QVERIFY(!o.replacedBackdrop);
    // 不换 becomes the batch's choice; the folders are remembered for the next batch.
    QCOMPARE(form->Batch().ChosenBackground(), std::optional<TBackdrop>());
    std::vector<TBatchChoice> next;
    form->Batch().askChoice = [&](const TBatchChoice& proposed,
                                  const TPhotoSurvey&) -> std::optional<TBatchChoice> {
        next.push_back(proposed);
        return std::nullopt;
    };
    Click("BatchButton");
    QCOMPARE(next.size(), std::size_t{1});
    QCOMPARE(next[0].inputs, std::vector<fs::path>{photos});
    QCOMPARE(next[0].out, folder / "out");
    QVERIFY(next[0].subfolders);
    QCOMPARE(next[0].background, std::optional<TBackdrop>());
}

// A class folder with a late photo in a subfolder, on blue: every photo of both folders is cut
// from its photo put on blue; the summary counts them by tier and opens the report and the folder.
void FormTest::batchOnBlueTakesTheSubfoldersAndSumsUpByTier() {
    const fs::path photos = folder / PathFromUtf8("三年二班");
    fs::create_directories(photos / PathFromUtf8("补交"));
    fs::copy_file(test::FixturePath("hopper.jpg"), photos / PathFromUtf8("李明.jpg"));
    fs::copy_file(test::FixturePath("astronaut-blue.jpg"), photos / PathFromUtf8("王芳.jpg"));
    fs::copy_file(test::FixturePath("no-face.jpg"), photos / PathFromUtf8("风景.jpg"));
    fs::copy_file(test::FixturePath("portrait.jpg"), photos / PathFromUtf8("补交") / PathFromUtf8("张伟.jpg"));
    const fs::path out = folder / PathFromUtf8("报名照");
    ScriptBatch(out, TBackdrop::Blue);
    Drop({LocalUrl(photos)});
    QVERIFY(proposals.size() == 1 && proposals[0].subfolders);
    QTRY_COMPARE_WITH_TIMEOUT(batchesEnded, 1, 120000);
    const TBatchSummary& summary = form->Batch().LastSummary();
    QCOMPARE(summary.report.outcomes.size(), std::size_t{4});
    for (const TPhotoOutcome& o : summary.report.outcomes) {
        if (o.status == TPhotoStatus::Refused) {
            QCOMPARE(o.input.filename(), PathFromUtf8("风景.jpg"));
            continue;
        }
        QCOMPARE(int(o.status), int(TPhotoStatus::Saved));
        QCOMPARE(o.replacedBackdrop, std::optional<TBackdrop>(TBackdrop::Blue));
        QCOMPARE(int(JudgeResult(DecodeJpeg(test::ReadFile(o.output))).borderClass),
                 int(ColourClass::B));
    }
    QVERIFY(fs::exists(out / PathFromUtf8("张伟_报名照.jpg")));
    QVERIFY(fs::exists(out / PathFromUtf8("报告.html")));

    TBatchSummaryDialog* dialog = form->Batch().SummaryDialog();
    QVERIFY(dialog && dialog->isVisible());
    const TTierCounts n = CountTiers(summary.report.outcomes);
    QCOMPARE(n.ready + n.look + n.newPhoto, std::size_t{3});
    QCOMPARE(n.refused, std::size_t{1});
    QCOMPARE(dialog->windowTitle(), QString("批量处理完成"));
    QCOMPARE(dialog->findChild<QLabel*>("SummaryHeading")->text(), QString("共 4 张照片："));
    const std::pair<TSummaryRow, std::size_t> shown[] = {{TSummaryRow::Ready, n.ready},
                                                         {TSummaryRow::Look, n.look},
                                                         {TSummaryRow::NewPhoto, n.newPhoto},
                                                         {TSummaryRow::Refused, 1}};
    for (const auto& [row, count] : shown) {
        auto* label = dialog->findChild<QLabel*>(QString("SummaryCount%1").arg(int(row)));
        QVERIFY(label);
        QCOMPARE(label->text(), QString("%1 张").arg(count));
    }
    // No row for what did not happen.
    QVERIFY(!dialog->findChild<QLabel*>(QString("SummaryCount%1").arg(int(TSummaryRow::Skipped))));
    dialog->findChild<QPushButton*>("SummaryOpenReport")->click();
    dialog->findChild<QPushButton*>("SummaryOpenFolder")->click();
    QCOMPARE(openedReports, std::vector<fs::path>{out / PathFromUtf8("报告.html")});
    QCOMPARE(openedFolders, std::vector<fs::path>{out});
    dialog->findChild<QPushButton*>("SummaryClose")->click();
    QTRY_VERIFY(!form->Batch().SummaryDialog());
}

// The photos of a batch by what they need: the saved ones by tier, the others by what kept them.
void FormTest::summaryCountsEachTier() {
    std::vector<TPhotoOutcome> outcomes(9);
    const TPhotoStatus statuses[] = {TPhotoStatus::Saved,   TPhotoStatus::Saved,
                                     TPhotoStatus::Saved,   TPhotoStatus::Saved,
                                     TPhotoStatus::Refused, TPhotoStatus::Failed,
                                     TPhotoStatus::Skipped, TPhotoStatus::NotProcessed,
                                     TPhotoStatus::NotProcessed};
    const TTier tiers[] = {TTier::Ready, TTier::Look, TTier::NewPhoto, TTier::Look, TTier::NewPhoto,
                           TTier::Ready, TTier::Ready, TTier::Ready, TTier::Ready};
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        outcomes[i].status = statuses[i];
        outcomes[i].verdict.tier = tiers[i];
    }
    const TTierCounts n = CountTiers(outcomes);
    QCOMPARE(n.ready, std::size_t{1});
    QCOMPARE(n.look, std::size_t{2});
    QCOMPARE(n.newPhoto, std::size_t{1});  // a refused photo is counted as refused only
    QCOMPARE(n.refused, std::size_t{1});
    QCOMPARE(n.failed, std::size_t{1});
    QCOMPARE(n.skipped, std::size_t{1});
    QCOMPARE(n.notProcessed, std::size_t{2});
    QCOMPARE(n.Total(), std::size_t{9});
    // A stopped batch says so.
    TBatchSummary summary;
    summary.report.outcomes = outcomes;
    summary.report.stopped = true;
    TBatchSummaryDialog dialog(summary, form.get());
    QCOMPARE(dialog.windowTitle(), QString("批量处理已停止"));
    QCOMPARE(dialog.findChild<QLabel*>(QString("SummaryCount%1").arg(int(TSummaryRow::NotProcessed)))
                 ->text(),
             QString("2 张"));
    QVERIFY(!dialog.findChild<QPushButton*>("SummaryOpenReport")->isEnabled());  // none written
}

// What the program is given on its command line (打开方式, a drop on its icon): a photo opens
// in the window; a folder goes to the batch's dialog.
void FormTest::photoGivenToTheProgramOpens() {
    const fs::path photo = StandardPortrait(folder);
    form->OpenGiven({photo});
    QVERIFY(form->Workspace().WorkingPhoto());
    QCOMPARE(form->Session().Accepted().path, photo);
    QVERIFY(ui.messages.empty());
    ScriptBatch(folder / "out");
    acceptBatch = false;
    form->OpenGiven({folder});
    QCOMPARE(proposals.size(), std::size_t{1});
    QCOMPARE(proposals[0].inputs, std::vector<fs::path>{folder});
    form->OpenGiven({});
    QCOMPARE(proposals.size(), std::size_t{1});
}

// Qt's folder dialog as the batch dialog's 浏览… opens it: its title, where it starts, and a new
// folder can be made in it.
void FormTest::batchFolderDialogsSayWhatTheyAreFor() {
    QString title, start;
    bool newFolder = false, readOnly = true;
    QTimer poll;
    int tries = 0;
    connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (++tries > 500) poll.stop();
            return;
        }
        title = dialog->windowTitle();
        start = dialog->directory().absolutePath();
        readOnly = dialog->testOption(QFileDialog::ReadOnly);
        const auto* button = dialog->findChild<QAbstractButton*>("newFolderButton");
        newFolder = button && button->isVisible() && button->isEnabled();
        poll.stop();
        dialog->reject();
    });
    poll.start(10);
    QVERIFY(!AskFolderDialog(form.get(), "选择报名照的保存文件夹", QtPath(folder)));
    QCOMPARE(title, QString("选择报名照的保存文件夹"));
    QCOMPARE(QDir::fromNativeSeparators(start), QDir::fromNativeSeparators(QtPath(folder)));
    QVERIFY(!readOnly);
    QVERIFY(newFolder);
}

void FormTest::windowPlacement_data() {
    QTest::addColumn<QRect>("available");  // in the window's coordinates
    QTest::addColumn<QPoint>("wanted");    // where the window was
    QTest::addColumn<QPoint>("centred");
    QTest::addColumn<QPoint>("kept");
    // 1920 x 1080 with a 40-pixel task bar at 100 % and at 200 % (LogPixels 192).
    QTest::newRow("100 %, fits, inside") << QRect(0, 0, 1920, 1040) << QPoint(100, 100)
                                        << QPoint(544, 261) << QPoint(100, 100);
    QTest::newRow("100 %, fits, beyond the bottom right")
        << QRect(0, 0, 1920, 1040) << QPoint(1500, 900) << QPoint(544, 261) << QPoint(1089, 522);
    QTest::newRow("200 %, fits by two pixels")
        << QRect(0, 0, 960, 520) << QPoint(-300, -200) << QPoint(64, 1) << QPoint(0, 0);
    QTest::newRow("200 %, task bar 48 high: too high, from the top")
        << QRect(0, 0, 960, 516) << QPoint(50, 40) << QPoint(64, 0) << QPoint(50, 0);
    QTest::newRow("second screen left of the first, too small")
        << QRect(-683, 0, 683, 384) << QPoint(-900, 100) << QPoint(-683, 0) << QPoint(-683, 0);
}

void FormTest::windowPlacement() {
    QFETCH(QRect, available);
    QFETCH(QPoint, wanted);
    QFETCH(QPoint, centred);
    QFETCH(QPoint, kept);
    QCOMPARE(CentredIn(QSize(831, 518), available), centred);
    QCOMPARE(KeptIn(QSize(831, 518), available, wanted), kept);
}

void FormTest::stoppingTheBatchKeepsWhatWasFinished() {
    // Photos without a face (each takes the whole face search), with names longer than a small
    // screen is wide.
    const fs::path photos = folder / "many";
    fs::create_directories(photos);
    const TRgbRaster small = DecodeJpeg(test::ReadFile(test::FixturePath("no-face.jpg")));
    const std::vector<std::uint8_t> large = EncodeJpeg(Resample(small, 2000, 1500), 90);
    std::string longName;
    for (int i = 0; i < 60; ++i) longName += "长";
    for (int i = 0; i < 40; ++i) {
        std::vector<std::uint8_t> own = large;
        own.push_back(static_cast<std::uint8_t>(i));  // after the picture: no two the same file
        test::WriteFile(photos / PathFromUtf8(std::to_string(100 + i) + longName + ".jpg"), own);
    }
    ScriptBatch(folder / "out");
    form->Batch().Run({photos});
    // The window stays responsive while the batch runs: its timers fire.
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    QVERIFY(form->Batch().IsRunning());  // Run has returned: the batch runs elsewhere
    QProgressDialog* dialog = form->Batch().ProgressDialog();
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->value() >= 1, 120000);
    QVERIFY(ticks > 0);
    // A long name is shortened in its middle, and the dialog keeps its width.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->labelText().contains("…"), 120000);
    const QString line = dialog->labelText().section('\n', 0, 0);
    QVERIFY2(line.endsWith("长.jpg") && line.contains("/40  1"), qPrintable(line));
    QCOMPARE(dialog->width(), kProgressWidth);
    QVERIFY(dialog->findChild<QLabel*>()->sizeHint().width() <= kProgressWidth);
    // The dialog's button, as the user presses it.
    QPushButton* stopButton = dialog->findChild<QPushButton*>();
    QVERIFY(stopButton);
    QCOMPARE(stopButton->text(), QString("停止"));
    stopButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(batchesEnded, 1, 120000);
    const TBatchSummary& summary = form->Batch().LastSummary();
    QVERIFY(summary.report.stopped);
    const TReportCounts counts = CountOutcomes(summary.report.outcomes);
    QVERIFY(counts.Finished() >= 1);
    QVERIFY(counts.notProcessed >= 1);
    QCOMPARE(counts.refused + counts.notProcessed, std::size_t{40});
}

// After a crop of A and the opening of B, the save dialog proposes A's name beside A: taking the
// proposal as it is (Enter) saves A_报名照.jpg there.
void FormTest::cropIsSavedBesideThePhotoItWasCutFrom() {
    fs::create_directories(folder / "a");
    fs::create_directories(folder / "b");
    const fs::path a = folder / "a" / "A.jpg";
    const fs::path b = folder / "b" / "B.jpg";
    fs::rename(StandardPortrait(folder / "a"), a);
    fs::rename(StandardPortrait(folder / "b"), b);
    Open(a);
    Click("RzBmpButton3");
    QVERIFY(form->Workspace().Result());
    Open(b);
    QVERIFY(ui.messages.empty());
    const fs::path proposed = folder / "a" / PathFromUtf8("A_报名照.jpg");
    QCOMPARE(form->ProposedSavePath(), QString::fromStdU16String(proposed.u16string()));
    ui.answers.push_back(fs::path(form->ProposedSavePath().toStdU16String()));
    Click("RzBmpBtnSave");
    QCOMPARE(ui.messages.size(), std::size_t{1});
    QCOMPARE(ui.messages[0].text,
             "请注意：您生成的照片文件为：" + PathToUtf8(fs::path(proposed).make_preferred()));
    QVERIFY(ui.questions.empty());
    QCOMPARE(DecodeJpeg(test::ReadFile(proposed)).Size(), (TSize{200, 280}));
    QVERIFY(!fs::exists(folder / "b" / PathFromUtf8("B_报名照.jpg")));
}

// The photo the crop was cut from and the photo opened last are asked about before they are
// replaced, also under the names they were given after they were opened.
void FormTest::renamedOriginalsAreAskedAbout() {
    fs::create_directories(folder / "a");
    const fs::path me = folder / "me.jpg";
    const fs::path other = folder / "other.jpg";
    fs::rename(StandardPortrait(folder), me);
    fs::rename(StandardPortrait(folder / "a"), other);
    const std::vector<std::uint8_t> photo = test::ReadFile(me);
    Open(me);
    Click("RzBmpButton3");
    Open(other);
    QVERIFY(ui.messages.empty());
    const fs::path meRenamed = folder / PathFromUtf8("me-原图.jpg");
    const fs::path otherRenamed = folder / PathFromUtf8("other-原图.jpg");
    fs::rename(me, meRenamed);
    fs::rename(other, otherRenamed);
    for (const fs::path& chosen : {meRenamed, otherRenamed}) {
        ui.questions.clear();
        ui.answerYes = false;
        ui.answers.push_back(chosen);
        Click("RzBmpBtnSave");
        QCOMPARE(ui.questions.size(), std::size_t{1});
        QCOMPARE(ui.questions[0], std::string("提示 | ") + kReplaceOriginalMessage);
        QCOMPARE(test::ReadFile(chosen), photo);
        QVERIFY(ui.messages.empty());
    }
    ui.answerYes = true;
    ui.answers.push_back(meRenamed);
    Click("RzBmpBtnSave");
    QCOMPARE(ui.messages.size(), std::size_t{1});
    QVERIFY(test::ReadFile(meRenamed) != photo);
}

// Every text the status line can show fits the panel or is cut at its end: the words that matter
// come first and are never lost; the tooltip holds the whole text.
void FormTest::statusWordsFitOrAreCutAtTheirEnd() {
    auto* panel = Control<QLabel>("StatusMessage");
    const QFontMetrics metrics = panel->fontMetrics();
    const int room = form->StatusRoom();
    QVERIFY(room > 400);
    int cut = 0;
    for (const std::string& utf8 : EveryStatusText({200, 280})) {
        const QString text = QString::fromStdString(utf8);
        form->SetStatusWords(text);
        const QString shown = form->StatusText();
        QVERIFY2(metrics.horizontalAdvance(shown) <= room, qPrintable(text));
        QCOMPARE(panel->toolTip(), text);
        if (shown != text) {
            ++cut;
            QVERIFY2(shown.endsWith(QChar(0x2026)) && text.startsWith(shown.chopped(1)),
                     qPrintable(text));
        }
    }
    QVERIFY(cut > 0);  // some are longer than the panel: the rule was put to the test
}

// Qt sends the second press of a double-click as a double-click: it frames (自动对齐) and, like
// every press, begins a drag, which goes on from where the framing put the photo.
void FormTest::secondPressOfADoubleClickDrags() {
    QWidget* box = Control("Image1");
    const QPoint pointer = box->mapToGlobal(QPoint(60, 80));
    // Nothing to frame yet: the message takes the mouse, and the drag ends with it.
    SendToPhoto(QEvent::MouseButtonDblClick, pointer, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(ui.messages.size(), std::size_t{1});
    QVERIFY(!form->Workspace().Dragging());
    ui.messages.clear();
    Open(test::FixturePath("astronaut-blue.jpg"));
    SendToPhoto(QEvent::MouseButtonPress, pointer, Qt::LeftButton, Qt::LeftButton);
    SendToPhoto(QEvent::MouseButtonRelease, pointer, Qt::LeftButton, Qt::NoButton);
    SendToPhoto(QEvent::MouseButtonDblClick, pointer, Qt::LeftButton, Qt::LeftButton);
    QVERIFY(form->Workspace().ZoomPosition() != 0);  // framed
    const QPoint framed = box->pos();
    SendToPhoto(QEvent::MouseMove, pointer + QPoint(-3, 2), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(box->pos(), framed + QPoint(-3, 2));
    SendToPhoto(QEvent::MouseButtonRelease, pointer + QPoint(-3, 2), Qt::LeftButton,
                Qt::NoButton);
    SendToPhoto(QEvent::MouseMove, pointer, Qt::NoButton, Qt::NoButton);
    QCOMPARE(box->pos(), framed + QPoint(-3, 2));
}

// Hold the button, turn the wheel six notches, move one pixel: the photo stays under the
// pointer through the zoom and then moves that one pixel.
void FormTest::wheelDuringADragKeepsThePhotoUnderThePointer() {
    Open(test::FixturePath("portrait.jpg"));  // 512 x 512 at (8, 0)
    QWidget* box = Control("Image1");
    const QPoint pointer = box->mapToGlobal(QPoint(100, 120));
    SendToPhoto(QEvent::MouseButtonPress, pointer, Qt::LeftButton, Qt::LeftButton);
    for (int notch = 0; notch < 6; ++notch) {
        const QPoint at = box->mapFromGlobal(pointer);
        QWheelEvent wheel(at, pointer, QPoint(), QPoint(0, 120), Qt::LeftButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &wheel);
    }
    QCOMPARE(form->Workspace().ZoomPosition(), 6);
    // Photo pixel (100, 120) is still under the pointer (scaled by 1.3, to within a pixel).
    const QPoint under = box->mapFromGlobal(pointer);
    QVERIFY2(std::abs(under.x() - 130) <= 1 && std::abs(under.y() - 156) <= 1,
             qPrintable(QString("%1,%2").arg(under.x()).arg(under.y())));
    const QPoint zoomed = box->pos();
    SendToPhoto(QEvent::MouseMove, pointer + QPoint(1, 0), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(box->pos(), zoomed + QPoint(1, 0));
    SendToPhoto(QEvent::MouseButtonRelease, pointer + QPoint(1, 0), Qt::LeftButton,
                Qt::NoButton);
}

// 还原照片尺寸 is underlined where it can be seen: on the label's last row, under the text.
void FormTest::linkIsUnderlinedWithinItsLabel() {
    auto* link = Control<QLabel>("Label3");
    QCOMPARE(link->geometry(), QRect(152, 44, 72, 12));
    const QImage image = link->grab().toImage();
    const int textWidth = std::min(72, QFontMetrics(link->font()).horizontalAdvance(link->text()));
    int underlined = 0;
    for (int x = 0; x < 72; ++x) underlined += image.pixelColor(x, 11) == QColor(0, 90, 181);
    QVERIFY2(underlined >= textWidth - 2, qPrintable(QString::number(underlined)));
    // The text itself is still there above it.
    int text = 0;
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 72; ++x) text += image.pixelColor(x, y) != image.pixelColor(71, 0);
    QVERIFY(text > 100);
}

// The photo and 自动对齐 are stops only while they can act: with nothing open, Tab goes from the
// requirement text round to the open button.
void FormTest::tabStopsOnlyWhatCanAct() {
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto next = [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    };
    // The batch needs no photo: its button is always a stop, the last one.
    Control("RzRichEdit2")->setFocus();
    QCOMPARE(next(), QString("BatchButton"));
    QCOMPARE(next(), QString("RzBmpButton1"));
    Open(test::FixturePath("hopper-blue.jpg"));
    Control("RzRichEdit2")->setFocus();
    QCOMPARE(next(), QString("Image1"));
    QCOMPARE(next(), QString("AutoFrame"));
    QCOMPARE(next(), QString("ReplaceBackground"));
    QCOMPARE(next(), QString("SwatchBlue"));
    QCOMPARE(next(), QString("SwatchRed"));
    QCOMPARE(next(), QString("SwatchWhite"));
    QCOMPARE(next(), QString("BatchButton"));
    QCOMPARE(next(), QString("RzTrackBar1"));
    QCOMPARE(next(), QString("RzBmpButton1"));
    // A photo without a face takes the photo's stop away, and the focus with it.
    Control("Image1")->setFocus();
    Open(test::FixturePath("no-face.jpg"));
    QVERIFY(!Control("Image1")->hasFocus());
    Control("RzRichEdit2")->setFocus();
    QCOMPARE(next(), QString("BatchButton"));
    QCOMPARE(next(), QString("RzBmpButton1"));
}

void FormTest::everyStopShowsTheFocus_data() {
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QString>("drawnIn");  // where the focus is drawn
    for (const char* name : {"RzTrackBar1", "RzBmpButton1", "RzBmpBtnSave", "RzBmpButton3",
                             "RzBmpButton4", "RzRichEdit2", "AutoFrame", "BatchButton",
                             "ReplaceBackground", "SwatchBlue", "SwatchRed", "SwatchWhite"})
        QTest::newRow(name) << name << name;
    QTest::newRow("Image1") << "Image1" << "ScrollBox1";
}

// Each stop with the focus differs from itself without it by a line of strong contrast: at least
// 60 pixels that change by 100 or more in a channel.
void FormTest::everyStopShowsTheFocus() {
    QFETCH(QString, stop);
    QFETCH(QString, drawnIn);
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    Open(test::FixturePath("hopper-blue.jpg"));  // everything can act
    QWidget* widget = Control(qPrintable(stop));
    QWidget* drawn = Control(qPrintable(drawnIn));
    QWidget* elsewhere = Control(stop == "RzBmpButton4" ? "RzBmpButton3" : "RzBmpButton4");
    elsewhere->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(elsewhere->hasFocus(), 2000);
    const QImage without = drawn->grab().toImage();
    widget->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(widget->hasFocus(), 2000);
    const QImage with = drawn->grab().toImage();
    QCOMPARE(with.size(), without.size());
    int changed = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            const QColor a = with.pixelColor(x, y), b = without.pixelColor(x, y);
            changed += std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                 std::abs(a.blue() - b.blue())}) >= 100;
        }
    QVERIFY2(changed >= 60, qPrintable(QString("%1 pixels").arg(changed)));
}

void FormTest::cropHasAKeyAndTooltipsNameTheKeys() {
    QCOMPARE(Control("RzBmpButton1")->toolTip().contains("Ctrl+O"), true);
    QCOMPARE(Control("RzBmpBtnSave")->toolTip().contains("Ctrl+S"), true);
    QCOMPARE(Control("RzBmpButton3")->toolTip().contains("Ctrl+Enter"), true);
    QCOMPARE(Control("AutoFrame")->toolTip().contains("Ctrl+F"), true);
    QCOMPARE(Control("ReplaceBackground")->toolTip().contains("Ctrl+B"), true);
    Open(StandardPortrait(folder));
    QTest::keyClick(form.get(), Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(form->Workspace().Result());
    // The keypad's Enter too, on a fresh photo (opening keeps the old result: drop it).
    ui.answers.push_back(test::FixturePath("no-face.jpg"));
    Click("RzBmpButton1");
    Open(StandardPortrait(folder));
    ui.messages.clear();
    const TRgbRaster before = *form->Workspace().Result();
    Drag({100, 100}, {90, 95});
    QTest::keyClick(form.get(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    QVERIFY(!(*form->Workspace().Result() == before));
    QVERIFY(ui.messages.empty());
}

// After a save the status line says what was written: its size and the quality found.
void FormTest::statusNamesWhatWasSaved() {
    Open(StandardPortrait(folder));
    Click("RzBmpButton3");
    ui.answers.push_back(folder / "face.jpg");
    Click("RzBmpBtnSave");
    QCOMPARE(ui.messages.size(), std::size_t{1});
    QCOMPARE(ui.messages[0].text,
             "请注意：您生成的照片文件为：" + PathToUtf8((folder / "face.jpg").make_preferred()));
    const auto bytes = fs::file_size(folder / "face.jpg");
    const int quality = EncodeUnderLimit(*form->Workspace().Result()).quality;
    QCOMPARE(form->StatusText(), QString("已保存：%1 KB，JPEG 质量 %2")
                                     .arg(QString::number(bytes / 1024.0, 'f', 1))
                                     .arg(quality));
    // Moving on shows the live words again.
    Drag({100, 100}, {100, 100});
    QVERIFY(!form->StatusText().startsWith("已保存"));
}

// After a crop the status line adds what to do about the head: zoomed in, it is too wide.
void FormTest::statusSaysWhatToDoAfterTheCrop() {
    Open(test::FixturePath("astronaut-blue.jpg"));
    QTest::mouseDClick(Control("Image1"), Qt::LeftButton, {}, QPoint(50, 50));
    Click("RzBmpButton3");
    QCOMPARE(form->StatusText(), QString("背景：蓝色，可以裁剪保存；可以上传"));
    for (int i = 0; i < 6; ++i) QTest::keyClick(Control("Image1"), Qt::Key_Plus);
    Click("RzBmpButton3");
    // Zoomed in the head is too wide: the window's user can mend that, so it is for a look.
    QCOMPARE(form->StatusText(),
             QString("背景：蓝色，可以裁剪保存；请看一眼：头像太大，请把照片缩小一些"));
}

// Two people (the fixture's face pasted twice) are named when the photo is opened.
void FormTest::groupPhotoGetsTheSeveralFacesHint() {
    test::WriteFile(folder / "group.jpg", EncodeJpeg(test::TwoPeoplePhoto(), 92));
    Open(folder / "group.jpg");
    QCOMPARE(form->StatusText(), QString("提示：照片中有多个人脸，报名照只能有本人一人"));
    // The batch names the other person as the window does, after 自动对齐 and the crop.
    Click("AutoFrame");
    Click("RzBmpButton3");
    const std::string several = HintText(THint::SeveralFaces, {});
    const TPhotoHints hints = form->Session().Hints();
    const std::vector<std::string> windowHints =
        HintSentences(hints.framing, hints.result, hints.face);
    QVERIFY(std::find(windowHints.begin(), windowHints.end(), several) != windowHints.end());
    TBatchWorker worker(PathOf(QCoreApplication::applicationDirPath()));
    TTrailerCodes codes;
    const TPhotoOutcome outcome = worker.Process({folder / "group.jpg", folder / "out.jpg"}, codes);
    // The same outcome values, worded for the report's reader.
    const TReportHints reportHints =
        ReportHints(hints.framing, hints.result, hints.face, form->Session().ResultVerdict());
    QCOMPARE(outcome.hints, reportHints.flags);
    QCOMPARE(outcome.notes, reportHints.notes);
    const std::string severalForReport = HintText(THint::SeveralFaces, {}, TAudience::Report);
    QVERIFY(std::find(outcome.hints.begin(), outcome.hints.end(), severalForReport) !=
            outcome.hints.end());
    Open(test::FixturePath("portrait.jpg"));  // one person and a false face on the suit
    QVERIFY(!form->StatusText().contains("多个人脸"));
}

// The .jpg files of a folder, sorted by name.
std::vector<fs::path> PhotosIn(const fs::path& where) {
    std::vector<fs::path> photos;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(where, error))
        if (entry.path().extension() == ".jpg") photos.push_back(entry.path());
    std::sort(photos.begin(), photos.end());
    return photos;
}

void FormTest::windowAndBatchAgreeOnEveryPhoto_data() {
    QTest::addColumn<QString>("photo");
    const fs::path portraits = CORVANTIS_PORTRAITS_DIR;
    for (const auto& [kind, where] :
         {std::pair<std::string, fs::path>{"fixture",
                                           test::FixturePath("portrait.jpg").parent_path()},
          {"portrait", portraits}})
        for (const fs::path& photo : PhotosIn(where))
            QTest::newRow((kind + " " + PathToUtf8(photo.filename())).c_str())
                << QString::fromStdU16String(photo.u16string());
    if (!fs::is_directory(portraits))
        QTest::newRow("labelled portraits")
            << "?" + QString::fromStdString(test::WhyNoLabelledPortraits(portraits));
}

// Every photo gives the batch what it gives the window after 自动对齐, the crop and 另存为: the
// same refusal, hints, pixels and verdict, and the same JPEG data (the codes behind it aside).
void FormTest::windowAndBatchAgreeOnEveryPhoto() {
    QFETCH(QString, photo);
    // The row that stands for the missing portraits holds why they are missing.
    if (photo.startsWith('?')) QSKIP(qPrintable(photo.mid(1)));
    const fs::path path = PathOf(photo);
    TBatchWorker worker(PathOf(QCoreApplication::applicationDirPath()));
    TTrailerCodes codes;
    TPhotoOptions keep;
    keep.keepResult = true;
    const TPhotoOutcome batch = worker.Process({path, folder / "batch.jpg"}, codes, keep);

    Open(path);
    if (!form->Session().CanAutoFrame()) {
        // Refused when opened: the batch's reason is the window's message.
        QCOMPARE(int(batch.status), int(TPhotoStatus::Refused));
        QCOMPARE(ui.messages.size(), std::size_t{1});
        QVERIFY2(batch.reason.starts_with(ui.messages[0].text), batch.reason.c_str());
        return;
    }
    Click("AutoFrame");
    Click("RzBmpButton3");
    QVERIFY(form->Workspace().Result());
    QVERIFY(batch.result && *batch.result == *form->Workspace().Result());
    const TPhotoHints hints = form->Session().Hints();
    const TReportHints reportHints =
        ReportHints(hints.framing, hints.result, hints.face, form->Session().ResultVerdict());
    QCOMPARE(batch.hints, reportHints.flags);
    QCOMPARE(batch.notes, reportHints.notes);
    // The status after the crop names what sets the verdict on a result the save takes (a wall
    // that is not plain, no person at the face among it), and the first of the session's hints
    // on one it refuses, as the report does (its tooltip holds what the line cuts off).
    const bool saves = form->Session().Check() == TSaveCheck::Passes;
    const std::vector<THint>& named = saves ? hints.verdict.findings : hints.result;
    if (!named.empty() && named.front() != THint::FrameNotCovered) {
        const QString status = Control("StatusMessage")->toolTip();
        const QString first = QString::fromStdString(HintText(named.front(), hints.face));
        QVERIFY2(status.contains(first), qPrintable(status));
    }

    const TSaveCheck check = form->Session().Check();
    const std::string refusal = check == TSaveCheck::Passes
                                    ? std::string()
                                    : SaveRefusalReason(check, form->Session().ResultVerdict(),
                                                        form->Workspace().ResultSize());
    ui.messages.clear();
    ui.answers.push_back(folder / "window.jpg");
    Click("RzBmpBtnSave");
    QCOMPARE(ui.messages.size(), std::size_t{1});
    if (check != TSaveCheck::Passes) {
        QCOMPARE(int(batch.status), int(TPhotoStatus::Refused));
        QCOMPARE(batch.reason, refusal);
        QVERIFY(batch.reason.starts_with(ui.messages[0].text));
        QVERIFY(!fs::exists(folder / "window.jpg") && !fs::exists(folder / "batch.jpg"));
        return;
    }
    QCOMPARE(int(batch.status), int(TPhotoStatus::Saved));
    const std::vector<std::uint8_t> windowFile = test::ReadFile(folder / "window.jpg");
    const std::vector<std::uint8_t> batchFile = test::ReadFile(folder / "batch.jpg");
    QCOMPARE(batchFile.size(), windowFile.size());
    QVERIFY(std::equal(windowFile.begin(), windowFile.end() - 9, batchFile.begin()));
}

void FormTest::replacedBackgroundSavesAPhotoThatPasses_data() {
    QTest::addColumn<QString>("fixture");
    QTest::newRow("a grey studio wall") << "hopper.jpg";
    QTest::newRow("a wall with a flag and a model") << "portrait.jpg";
}

// A portrait before a wall the checks refuse: Ctrl+B puts the person on blue and frames them,
// and 自动对齐, 裁剪 and 另存为 then write a coded file whose background passes.
void FormTest::replacedBackgroundSavesAPhotoThatPasses() {
    QFETCH(QString, fixture);
    Open(test::FixturePath(fixture.toStdString()));
    Click("AutoFrame");
    QVERIFY(!form->Session().FrameVerdictNow().Passes());  // the wall as it is would be refused
    QTest::keyClick(form.get(), Qt::Key_B, Qt::ControlModifier);
    QTRY_COMPARE(form->Session().ReplacedBackdrop(), std::optional<TBackdrop>(TBackdrop::Blue));
    QVERIFY2(form->StatusText().startsWith("已换成蓝色背景"), qPrintable(form->StatusText()));
    // Framed on the new photo, and the live marks follow: every point passes.
    QVERIFY(form->Session().FrameVerdictNow().Passes());
    const auto& marks = static_cast<TCheckMarks*>(Control("CheckMarks"))->Marks();
    QCOMPARE(marks.size(), std::size_t{14});
    for (const auto& m : marks) QVERIFY(!m.fails);
    QCOMPARE(Control<QSlider>("RzTrackBar1")->value(), form->Workspace().ZoomPosition());

    Click("AutoFrame");
    Click("RzBmpButton3");
    QVERIFY2(Control("StatusMessage")->toolTip().endsWith("（已换背景）"),
             qPrintable(Control("StatusMessage")->toolTip()));
    ui.answers.push_back(folder / "replaced.jpg");
    Click("RzBmpBtnSave");
    QCOMPARE(ui.messages.size(), std::size_t{1});
    QCOMPARE(ui.messages[0].caption, std::string("信息提示"));
    QVERIFY2(form->StatusText().startsWith("已保存") && form->StatusText().endsWith("（已换背景）"),
             qPrintable(form->StatusText()));
    const std::vector<std::uint8_t> bytes = test::ReadFile(folder / "replaced.jpg");
    QVERIFY(bytes.size() <= kMaxUploadBytes + 9);
    QCOMPARE(DammCheckDigit(std::string(bytes.end() - 9, bytes.end())), '0');
    const TRgbRaster saved = DecodeJpeg(bytes);
    QCOMPARE(saved.Size(), (TSize{200, 280}));
    const TFrameVerdict verdict = JudgeResult(saved);
    QVERIFY(verdict.Passes());
    QCOMPARE(int(verdict.borderClass), int(ColourClass::B));
}

// A swatch replaces with its colour at once and becomes the colour Ctrl+B takes; opening the
// photo again brings back its own background, and a crop cut from it is not marked.
void FormTest::swatchReplacesWithItsColourAndReopeningRestores() {
    const fs::path photo = test::FixturePath("hopper.jpg");
    Open(photo);
    const TRgbRaster original = *form->Workspace().WorkingPhoto();
    auto* blue = Control<TSwatchButton>("SwatchBlue");
    auto* red = Control<TSwatchButton>("SwatchRed");
    auto* white = Control<TSwatchButton>("SwatchWhite");
    QVERIFY(blue->IsChosen() && !red->IsChosen() && !white->IsChosen());
    Click("SwatchRed");
    QTRY_COMPARE(form->Session().ReplacedBackdrop(), std::optional<TBackdrop>(TBackdrop::Red));
    QCOMPARE(form->ChosenBackdrop(), TBackdrop::Red);
    QVERIFY(red->IsChosen() && !blue->IsChosen() && !white->IsChosen());
    QVERIFY2(form->StatusText().startsWith("已换成红色背景"), qPrintable(form->StatusText()));
    QCOMPARE(int(form->Session().FrameVerdictNow().borderClass), int(ColourClass::R));
    // The frame's corner shows the red the photo now has.
    QCOMPARE(ViewportPixel({24, 17}), QColor(255, 0, 0));
    Click("SwatchWhite");
    QTRY_COMPARE(form->Session().ReplacedBackdrop(), std::optional<TBackdrop>(TBackdrop::White));
    Click("SwatchRed");
    QTRY_COMPARE(form->Session().ReplacedBackdrop(), std::optional<TBackdrop>(TBackdrop::Red));
    QTest::keyClick(form.get(), Qt::Key_B, Qt::ControlModifier);  // the colour chosen last
    QCOMPARE(form->Session().ReplacedBackdrop(), std::optional<TBackdrop>(TBackdrop::Red));

    Open(photo);
    QTRY_VERIFY(!form->Session().ReplacedBackdrop());
    QVERIFY(*form->Workspace().WorkingPhoto() == original);
    QVERIFY(!form->Session().FrameVerdictNow().Passes());
    QVERIFY(red->IsChosen());  // the choice stays for the next Ctrl+B
    Click("RzBmpButton3");
    QVERIFY2(!form->StatusText().contains("已换背景"), qPrintable(form->StatusText()));
}

void FormTest::replaceNeedsAPhotoWithAFace() {
    const char* controls[] = {"ReplaceBackground", "SwatchBlue", "SwatchRed", "SwatchWhite"};
    for (const char* name : controls) QVERIFY2(!Control(name)->isEnabled(), name);
    QTest::keyClick(form.get(), Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(ui.messages.size(), std::size_t{1});
    QCOMPARE(ui.messages[0].text, std::string("请先读取照片！"));
    Open(test::FixturePath("hopper.jpg"));
    for (const char* name : controls) QVERIFY2(Control(name)->isEnabled(), name);
    Open(test::FixturePath("no-face.jpg"));
    for (const char* name : controls) QVERIFY2(!Control(name)->isEnabled(), name);
    QVERIFY(!form->Session().ReplacedBackdrop());
}

// In the row of the batch button, right of it and left of the preview, clear of every control.
void FormTest::replaceControlsSitInFreeRoom() {
    const char* others[] = {"BatchButton", "RzRichEdit2", "RzBmpButton3", "RzBmpButton5",
                            "Image4",      "Shape2",      "Panel5",       "RzBmpBtnSave",
                            "RzBmpButton4"};
    const char* controls[] = {"ReplaceBackground", "SwatchBlue", "SwatchRed", "SwatchWhite"};
    QRect all;
    for (const char* name : controls) {
        QWidget* control = Control(name);
        QVERIFY2(control->isVisible(), name);
        QCOMPARE(control->parentWidget()->objectName(), QString("Panel4"));
        for (const char* other : others)
            QVERIFY2(!control->geometry().intersects(Control(other)->geometry()),
                     qPrintable(QString("%1 %2").arg(name, other)));
        for (const char* other : controls)
            QVERIFY(other == name || !control->geometry().intersects(Control(other)->geometry()));
        all |= control->geometry();
    }
    QVERIFY(all.left() > Control("BatchButton")->geometry().right());
    QVERIFY(all.right() < Control("Shape2")->geometry().left());
}

// A green wall the person separation cannot take away: the crop's words advise 换背景 until it
// failed on that photo, then another photo; a new photo may be replaced again.
void FormTest::failedReplaceIsNotAdvisedAgain() {
    const fs::path photo = GreenWallPortrait(folder);
    Open(photo);
    Click("AutoFrame");
    Click("RzBmpButton3");
    auto whole = [this] { return Control("StatusMessage")->toolTip(); };
    QVERIFY2(whole().contains("Ctrl+B"), qPrintable(whole()));
    form->SetAreaSeparator([](const TRgbRaster& area, const TBoxF&) {
        // Everything the person: not a separation to believe, yet a person at the face.
        return std::optional<TMask>(TMask(area.Width(), area.Height(), 255));
    });
    QTest::keyClick(form.get(), Qt::Key_B, Qt::ControlModifier);
    QVERIFY2(whole().startsWith("没有换背景"), qPrintable(whole()));
    Click("AutoFrame");
    Click("RzBmpButton3");
    QVERIFY2(!whole().contains("Ctrl+B") && whole().contains("换背景没有成功"), qPrintable(whole()));
    Open(photo);
    Click("AutoFrame");
    Click("RzBmpButton3");
    QVERIFY2(whole().contains("Ctrl+B"), qPrintable(whole()));
}

// An error inside 换背景 is shown, and the status line's notice goes with the next move as after
// any other operation.
void FormTest::noticeLetsGoAfterAThrowingReplace() {
    Open(test::FixturePath("hopper.jpg"));
    Click("AutoFrame");
    QVERIFY2(form->StatusText().contains("已自动对齐"), qPrintable(form->StatusText()));
    form->SetAreaSeparator([](const TRgbRaster&, const TBoxF&) -> std::optional<TMask> {
        throw std::logic_error("separation broke");
    });
    QTest::keyClick(form.get(), Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(ui.messages.size(), std::size_t{1});
    QTest::keyClick(Control("Image1"), Qt::Key_Left);
    QVERIFY2(!form->StatusText().contains("已自动对齐"), qPrintable(form->StatusText()));
}

void FormTest::endingSignalDuringABatchWritesTheReport_data() {
    QTest::addColumn<int>("signal");
#ifndef _WIN32
    QTest::newRow("SIGTERM (asked to end)") << SIGTERM;
    QTest::newRow("SIGINT (Ctrl+C in its terminal)") << SIGINT;
    QTest::newRow("SIGHUP (its terminal closed)") << SIGHUP;
#endif
}

// The window's program asked to end while its batch runs: the photos in progress are finished,
// the report is written, and nothing hidden is left in the folder; then it ends of itself.
void FormTest::endingSignalDuringABatchWritesTheReport() {
#ifdef _WIN32
    QSKIP("Windows ends a window with its own messages, not with signals");
#else
    QFETCH(int, signal);
    // Photos without a face: each takes the whole face search.
    const fs::path photos = folder / "class";
    fs::create_directories(photos);
    const TRgbRaster small = DecodeJpeg(test::ReadFile(test::FixturePath("no-face.jpg")));
    const std::vector<std::uint8_t> large = EncodeJpeg(Resample(small, 1000, 750), 90);
    for (int i = 0; i < 60; ++i) {
        std::vector<std::uint8_t> own = large;
        own.push_back(static_cast<std::uint8_t>(i));  // after the picture: no two the same file
        test::WriteFile(photos / (std::to_string(100 + i) + ".jpg"), own);
    }
    const fs::path out = folder / "out";
    QProcess child;
    QByteArray said;
    connect(&child, &QProcess::readyReadStandardOutput, [&] { said += child.readAllStandardOutput(); });
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {"--batch-child", QtPath(photos), QtPath(out), "-platform", "offscreen"});
    QVERIFY(child.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(said.contains("running"), 120000);
    QCOMPARE(::kill(pid_t(child.processId()), signal), 0);
    QTRY_COMPARE_WITH_TIMEOUT(child.state(), QProcess::NotRunning, 120000);
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // The report of a batch stopped part way.
    const std::vector<std::uint8_t> html = test::ReadFile(out / PathFromUtf8("报告.html"));
    QVERIFY(std::string(html.begin(), html.end()).find("未处理") != std::string::npos);
    QVERIFY(fs::exists(out / PathFromUtf8("报告.csv")));
    for (const auto& entry : fs::directory_iterator(out)) {
        const std::string name = entry.path().filename().string();
        QVERIFY2(name[0] != '.' && name.find(".part") == std::string::npos, name.c_str());
    }
#endif
}

// The window's program as the signal test runs it: given the photos' folder, its batch dialog
// answered at once (the results in out, the backgrounds kept), and "running" written once the
// first photo is done.
int RunBatchChild(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4) return 3;
    const fs::path out = PathOf(arguments[3]);
    return RunWindow({PathOf(arguments[2])}, [out](TForm1& form) {
        form.Batch().askChoice = [out](const TBatchChoice& proposed, const TPhotoSurvey&) {
            TBatchChoice chosen = proposed;
            chosen.out = out;
            chosen.background.reset();
            return std::optional<TBatchChoice>(chosen);
        };
        // Once the window runs, its batch has started.
        QTimer::singleShot(0, &form, [&form] {
            QProgressDialog* dialog = form.Batch().ProgressDialog();
            auto* bar = dialog ? dialog->findChild<QProgressBar*>() : nullptr;
            if (!bar) QCoreApplication::exit(4);
            auto tell = [](int done) {
                if (done < 1) return;
                std::fputs("running\n", stdout);
                std::fflush(stdout);
            };
            QObject::connect(bar, &QProgressBar::valueChanged, tell);
            tell(bar->value());
        });
    });
}

}  // namespace corvantis

int main(int argc, char* argv[]) {
    if (argc > 1 && std::string_view(argv[1]) == "--batch-child")
        return corvantis::RunBatchChild(argc, argv);
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    corvantis::FormTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "form_test.moc"
