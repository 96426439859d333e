/*
 * Works out window positions one axis at a time and applies them to the form. The first show with
 * a native window connects its screen changes and its screen's available area. Those signals and
 * every show end in the same check, which moves the window only if part of it lies outside all
 * available areas.
 */
#include "ui/placement.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>

#include "ui/mian.h"

namespace corvantis {
namespace {

int CentredAxis(int length, int start, int room) {
    return length <= room ? start + (room - length) / 2 : start;
}

// The length test also keeps std::clamp's bounds in order. An 831 wide window in 1920 from 0 may
// start at 0 to 1089, so a wanted 1500 becomes 1089.
int KeptAxis(int length, int start, int room, int wanted) {
    return length <= room ? std::clamp(wanted, start, start + room - length) : start;
}

}  // namespace

QPoint CentredIn(QSize window, QRect available) {
    return {CentredAxis(window.width(), available.left(), available.width()),
            CentredAxis(window.height(), available.top(), available.height())};
}

QPoint KeptIn(QSize window, QRect available, QPoint wanted) {
    return {KeptAxis(window.width(), available.left(), available.width(), wanted.x()),
            KeptAxis(window.height(), available.top(), available.height(), wanted.y())};
}

void TForm1::PlaceOnScreen() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(CentredIn(frameGeometry().size(), screen->availableGeometry()));
}

void TForm1::KeepOnScreen() {
    const QRect frame = frameGeometry();
    // The union of all the areas, so a window spanning two adjoining screens counts as inside.
    QRegion reachable;
    for (const QScreen* s : QGuiApplication::screens()) reachable += s->availableGeometry();
    // Wholly on the screens (across two of them, say): where the user put it.
    if ((QRegion(frame) - reachable).isEmpty()) return;
    const QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!on) return;
    const QPoint kept = KeptIn(frame.size(), on->availableGeometry(), frame.topLeft());
    if (kept != frame.topLeft()) move(kept);
}

void TForm1::showEvent(QShowEvent* event) {
    if (windowIcon().isNull() && !icon_.Take().isNull()) setWindowIcon(icon_.Take());
    QWidget::showEvent(event);
    // The flag keeps later shows from connecting a second time.
    if (!screensWatched_ && windowHandle()) {
        screensWatched_ = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen* screen) {
            WatchScreen(screen);
            KeepOnScreen();
        });
        WatchScreen(windowHandle()->screen());
    }
    KeepOnScreen();
}

void TForm1::WatchScreen(QScreen* screen) {
    // Drops the previous screen's connection first, so only the current screen's changes are
    // followed.
    disconnect(screenWatch_);
    if (screen)
        screenWatch_ =
            connect(screen, &QScreen::availableGeometryChanged, this, [this] { KeepOnScreen(); });
}

}  // namespace corvantis
