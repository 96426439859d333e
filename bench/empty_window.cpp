// The start-up peer: an empty Qt window of the main window's size, linked with Qt alone.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setFixedSize(831, 518);
    window.show();
    QApplication::processEvents();
    return window.isVisible() ? 0 : 1;
}
