// Starts the program: one window, running until it is closed, with the photo or the folder it
// was given (Explorer's 打开方式, a drop on its icon) opened in it.
#include <QApplication>
#include <QStringList>
#include <filesystem>
#include <vector>

#include "ui/font_configuration.h"
#include "ui/mian.h"
#include "ui/program.h"

int main(int argc, char* argv[]) {
    corvantis::StartReadingFontConfiguration();  // while Qt starts
    QApplication application(argc, argv);
    // Only the window title names the program: a display name would be appended to every
    // title, message boxes included, where the captions must be exact.
    QApplication::setApplicationName("Corvantis");
    corvantis::InstallChineseTranslation();
    // The arguments Qt left (its own, such as -platform, are taken out), in the system's
    // characters.
    std::vector<std::filesystem::path> given;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        given.emplace_back(arguments[i].toStdU16String());
    return corvantis::RunWindow(given);
}
