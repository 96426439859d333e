// Starts the program: one window, running until it is closed.
#include <QApplication>

#include "ui/font_configuration.h"
#include "ui/mian.h"

int main(int argc, char* argv[]) {
    corvantis::StartReadingFontConfiguration();  // while Qt starts
    QApplication application(argc, argv);
    // Only the window title names the program: a display name would be appended to every
    // title, message boxes included, where the captions must be exact.
    QApplication::setApplicationName("Corvantis");
    corvantis::InstallChineseTranslation();
    corvantis::TForm1 Form1;
    Form1.show();
    return QApplication::exec();
}
