// The start-up peer: an empty Qt window of the main window's size, linked with Qt alone. It ends
// once the window is shown, or with --stay stays open until it is closed (for timing from
// outside until its window appears).
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setWindowTitle("Corvantis empty window");
    window.setFixedSize(831, 518);
    window.show();
    if (QCoreApplication::arguments().contains("--stay")) return QApplication::exec();
    QApplication::processEvents();
    return window.isVisible() ? 0 : 1;
}
