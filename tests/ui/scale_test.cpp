// The window on a screen scaled as Windows laptops scale theirs (125 %, 150 %, 175 %, 200 %), on
// Qt's offscreen platform: the pictures are as sharp as at 100 %, and the frame's lines meet.
//   scale_tests SCALE [Qt Test options]     (SCALE: 1, 1.25, 1.5, ...)
// The scale must be set before the application exists, so each scale is a run of its own.
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/mian.h"
#include "ui/widgets.h"
#include "tests/support.h"

namespace corvantis {
namespace {

double Luminance(QRgb c) { return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c); }

// How sharp the edges of a picture are, whatever its size and contrast: the mean of the steepest
// steps in brightness between neighbouring pixels, as a share of the picture's contrast. A
// picture's edges are as long as it is wide, so the steps taken are a share of its width and
// height; a picture stretched from fewer pixels climbs over two pixels or more and scores less.
double Sharpness(const QImage& image) {
    std::vector<double> steps, levels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double here = Luminance(image.pixel(x, y));
            levels.push_back(here);
            if (x + 1 < image.width())
                steps.push_back(std::abs(Luminance(image.pixel(x + 1, y)) - here));
            if (y + 1 < image.height())
                steps.push_back(std::abs(Luminance(image.pixel(x, y + 1)) - here));
        }
    std::sort(levels.begin(), levels.end());
    const double contrast = levels[levels.size() * 99 / 100] - levels[levels.size() / 100];
    const std::size_t taken = std::max<std::size_t>(1, (image.width() + image.height()) / 2);
    std::nth_element(steps.begin(), steps.begin() + taken, steps.end(), std::greater<>());
    double sum = 0;
    for (std::size_t i = 0; i < taken; ++i) sum += steps[i];
    return contrast > 0 ? sum / taken / contrast : 0;
}

// How far a picture on the screen is from how it should look there, as a share of its contrast:
// the mean difference in brightness, with the two laid over each other where they agree best
// (the screen may place a picture up to a pixel off where its coordinates round to).
double Departure(const QImage& shown, const QImage& expected) {
    double best = 1e9;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            double sum = 0;
            int n = 0;
            for (int y = 1; y + 1 < shown.height(); ++y)
                for (int x = 1; x + 1 < shown.width(); ++x) {
                    if (x + dx >= expected.width() || y + dy >= expected.height()) continue;
                    sum += std::abs(Luminance(shown.pixel(x, y)) -
                                    Luminance(expected.pixel(x + dx, y + dy)));
                    ++n;
                }
            if (n > 0) best = std::min(best, sum / n);
        }
    return best / 255;
}

// A picture file beside the program as the window shows it, olive outside white.
QImage OnWhite(const QString& file) {
    QImage image(QCoreApplication::applicationDirPath() + "/" + file);
    image = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(128, 128, 0)) image.setPixel(x, y, qRgb(255, 255, 255));
    return image;
}

}  // namespace

class ScaleTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void picturesAreAsSharpAsAtOneHundredPercent_data();
    void picturesAreAsSharpAsAtOneHundredPercent();
    void frameLinesMeetAtEveryCorner();
    void frameLinesAreEquallyThick();
    void checkMarksLeaveTheFrameLinesAlone();
    void layoutIsTheSameAtEveryScale();
    void windowIsPlacedWhereItCanBeReached();
    void windowOutsideTheScreenComesBack();

  private:
    // The window as the screen shows it, one pixel for each of the screen's.
    QImage Screen() const { return form->grab().toImage(); }
    // A control's rectangle in the window's coordinates.
    QRect InWindow(const char* name) const {
        const auto* widget = form->findChild<QWidget*>(name);
        if (!widget) qFatal("no control %s", name);
        return {widget->mapTo(form.get(), QPoint(0, 0)), widget->size()};
    }

    std::unique_ptr<TForm1> form;
    double scale = 1;
};

void ScaleTest::init() {
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // The pictures themselves are measured: no focus line over the button that has the focus.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    QApplication::processEvents();
    scale = form->devicePixelRatioF();
}

void ScaleTest::cleanup() { form.reset(); }

void ScaleTest::picturesAreAsSharpAsAtOneHundredPercent_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("banner") << "Image3" << "banner.jpg";
    QTest::newRow("usage") << "Image4" << "usage.jpg";
    QTest::newRow("open") << "RzBmpButton1" << "button_open.png";
    QTest::newRow("auto frame") << "AutoFrame" << "button_autoframe.png";
    QTest::newRow("replace background") << "ReplaceBackground" << "button_backdrop.png";
    QTest::newRow("crop") << "RzBmpButton3" << "button_crop.png";
    QTest::newRow("save") << "RzBmpBtnSave" << "button_save.png";
    QTest::newRow("exit") << "RzBmpButton4" << "button_exit.png";
}

void ScaleTest::picturesAreAsSharpAsAtOneHundredPercent() {
    QFETCH(QString, name);
    QFETCH(QString, file);
    // The usage picture lies partly left of its panel: only the part the screen shows counts.
    const QRect whole = InWindow(qPrintable(name));
    const QRect shown = whole & InWindow(name == "Image4" ? "Panel4" : qPrintable(name));
    const auto pixels = [this](QRect r) {
        return QRect(QPoint(std::lround(r.left() * scale), std::lround(r.top() * scale)),
                     QPoint(std::lround((r.right() + 1) * scale) - 1,
                            std::lround((r.bottom() + 1) * scale) - 1));
    };
    const QImage onScreen = Screen().copy(pixels(shown));
    // As sharp as at 100 %: edges as steep for their contrast.
    const double sharpness = Sharpness(onScreen.copy(onScreen.rect().adjusted(1, 1, -1, -1)));
    const double expected = Sharpness(OnWhite(file).copy(shown.translated(-whole.topLeft())));
    // And drawn for the screen's scale, not stretched from 100 %: the screen shows, pixel for
    // pixel, the picture drawn with as many pixels (name@1.5x.png at 150 %), at half strength
    // where the button is disabled.
    const QString drawnFor =
        scale == 1 ? file : QString(file).replace(".", QString("@%1x.").arg(scale));
    QImage drawn = OnWhite(drawnFor);
    QVERIFY2(!drawn.isNull(), qPrintable(drawnFor));
    if (!form->findChild<QWidget*>(name)->isEnabled())
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb c = drawn.pixel(x, y);
                drawn.setPixel(
                    x, y, qRgb((qRed(c) + 255) / 2, (qGreen(c) + 255) / 2, (qBlue(c) + 255) / 2));
            }
    const double departure =
        Departure(onScreen, drawn.copy(pixels(shown.translated(-whole.topLeft()))));
    qInfo("%s at %.0f %%: sharpness %.3f (%.3f at 100 %%), departure from %s %.4f",
          qPrintable(name), scale * 100, sharpness, expected, qPrintable(drawnFor), departure);
    QVERIFY2(sharpness >= 0.85 * expected,
             qPrintable(QString("sharpness %1, at 100 %: %2").arg(sharpness).arg(expected)));
    QVERIFY2(departure < 0.005, qPrintable(QString::number(departure)));
}

void ScaleTest::frameLinesMeetAtEveryCorner() {
    // The frame is a band two pixels wide around the 200 x 280 frame: every pixel of the screen
    // that lies wholly inside it is the frame's green, at the corners too.
    const QPoint box = InWindow("ScrollBox1").topLeft();
    const QRectF outer(box + QPointF(19, 14), QSizeF(203, 282));
    const QRectF inner = outer.adjusted(2, 2, -2, -2);
    const QImage screen = Screen();
    int checked = 0;
    QStringList gaps;
    for (int y = std::floor(outer.top() * scale); y < std::ceil(outer.bottom() * scale); ++y)
        for (int x = std::floor(outer.left() * scale); x < std::ceil(outer.right() * scale); ++x) {
            const QRectF pixel(x / scale, y / scale, 1 / scale, 1 / scale);
            const bool inside = outer.contains(pixel) && !inner.intersects(pixel);
            if (!inside) continue;
            ++checked;
            if (screen.pixel(x, y) != qRgb(0, 128, 0) && gaps.size() < 10)
                gaps << QString("(%1, %2)").arg(x).arg(y);
        }
    QVERIFY2(gaps.isEmpty(), qPrintable("not green: " + gaps.join(' ')));
    QVERIFY(checked > 2 * (203 + 282) * scale);
}

// Across the middle of each of the frame's four lines, the run of green screen pixels: as many
// for every line.
void ScaleTest::frameLinesAreEquallyThick() {
    const QPoint box = InWindow("ScrollBox1").topLeft();
    const QImage screen = Screen();
    const auto run = [&](QPointF at, bool across_x) {
        // From a point inside the line, outwards both ways while green.
        const QPoint p(std::floor((box.x() + at.x()) * scale), std::floor((box.y() + at.y()) * scale));
        int n = 0;
        for (int d = 0; screen.pixel(across_x ? p.x() + d : p.x(), across_x ? p.y() : p.y() + d) ==
                        qRgb(0, 128, 0);
             ++d)
            ++n;
        for (int d = -1; screen.pixel(across_x ? p.x() + d : p.x(), across_x ? p.y() : p.y() + d) ==
                         qRgb(0, 128, 0);
             --d)
            ++n;
        return n;
    };
    const int top = run({120, 14.5}, false), bottom = run({120, 294.5}, false);
    const int left = run({19.5, 150}, true), right = run({220.5, 150}, true);
    qInfo("at %.0f %%: top %d, bottom %d, left %d, right %d", scale * 100, top, bottom, left, right);
    QVERIFY(top >= std::floor(2 * scale));
    QCOMPARE(bottom, top);
    QCOMPARE(left, top);
    QCOMPARE(right, top);
}

// The check marks lie under the frame's lines: a square on or beside a line changes none of the
// line's pixels.
void ScaleTest::checkMarksLeaveTheFrameLinesAlone() {
    const QImage before = Screen();
    auto* marks = form->findChild<TCheckMarks*>("CheckMarks");
    QVERIFY(marks);
    std::vector<TCheckMarks::TMark> squares;
    // On each line, and beside it on both sides, along each line.
    for (int along = 30; along < 200; along += 7)
        for (int off = -2; off <= 2; ++off) {
            squares.push_back({QPoint(20 + off, along), true});
            squares.push_back({QPoint(221 + off, along), true});
            squares.push_back({QPoint(along, 15 + off), true});
            squares.push_back({QPoint(along, 295 + off), true});
        }
    marks->SetMarks(squares);
    QTRY_VERIFY(Screen() != before);
    const QImage after = Screen();
    int line = 0;
    QStringList covered;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            if (before.pixel(x, y) != qRgb(0, 128, 0)) continue;
            ++line;
            if (after.pixel(x, y) != qRgb(0, 128, 0) && covered.size() < 10)
                covered << QString("(%1, %2)").arg(x).arg(y);
        }
    QVERIFY2(covered.isEmpty(), qPrintable("covered: " + covered.join(' ')));
    QVERIFY(line > 2 * (203 + 282) * scale);
}

void ScaleTest::layoutIsTheSameAtEveryScale() {
    // The window's coordinates do not depend on the scale: only the screen's pixels do.
    QCOMPARE(form->size(), QSize(831, 518));
    QCOMPARE(InWindow("ScrollBox1"), QRect(6, 179, 242, 309));
    QCOMPARE(InWindow("RzBmpButton1").size(), QSize(110, 33));
    QCOMPARE(Screen().size(), QSize(std::lround(831 * scale), std::lround(518 * scale)));
}

// Centred along each axis where the window fits the screen's available area, else from its
// left or top edge: the banner, 读取照片 and 退出！ are never placed off the screen.
void ScaleTest::windowIsPlacedWhereItCanBeReached() {
    const QRect available = form->screen()->availableGeometry();
    const QRect frame = form->frameGeometry();
    qInfo("at %.0f %%: window %dx%d at (%d, %d) on %dx%d", scale * 100, frame.width(),
          frame.height(), frame.x(), frame.y(), available.width(), available.height());
    const auto axis = [](int at, int length, int start, int room) {
        return length <= room ? std::abs(at - (start + (room - length) / 2)) <= 1 : at == start;
    };
    QVERIFY(axis(frame.x(), frame.width(), available.x(), available.width()));
    QVERIFY(axis(frame.y(), frame.height(), available.y(), available.height()));
}

// A window left outside the screen (a screen that went, a scale that changed) is moved back when
// it is shown again.
void ScaleTest::windowOutsideTheScreenComesBack() {
    const QRect available = form->screen()->availableGeometry();
    form->hide();
    form->move(available.right() + 500, available.top() - 900);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QRect frame = form->frameGeometry();
    QTRY_VERIFY(frame.left() >= available.left() && frame.top() >= available.top());
    if (frame.width() <= available.width()) QVERIFY(frame.right() <= available.right());
    if (frame.height() <= available.height()) QVERIFY(frame.bottom() <= available.bottom());
    QVERIFY(frame.left() == available.left() || frame.right() == available.right());
}

}  // namespace corvantis

int main(int argc, char* argv[]) {
    // The first argument is the screen's scale; Qt Test takes the rest.
    if (argc < 2) {
        std::fprintf(stderr, "usage: scale_tests SCALE [Qt Test options]\n");
        return 2;
    }
    corvantis::test::TempFolder();  // what Qt keeps in the temporary folder goes in the test's own
    qputenv("QT_SCALE_FACTOR", argv[1]);
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "1");
    std::vector<char*> rest{argv[0]};
    rest.insert(rest.end(), argv + 2, argv + argc);
    int count = static_cast<int>(rest.size());
    QApplication application(count, rest.data());
    QTEST_SET_MAIN_SOURCE_PATH
    corvantis::ScaleTest test;
    return QTest::qExec(&test, count, rest.data());
}

#include "scale_test.moc"
