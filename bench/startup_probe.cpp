// Start-up as the user meets it, linked exactly as the program is and starting as its entry does:
// shows the main window and ends as soon as it is on screen. Timed from outside by
// BM_ProcessStartup.
#include <QApplication>

#include "ui/font_configuration.h"
#include "ui/mian.h"

int main(int argc, char** argv) {
    corvantis::StartReadingFontConfiguration();
    QApplication application(argc, argv);
    corvantis::TForm1 form;
    form.show();
    QApplication::processEvents();
    return form.isVisible() ? 0 : 1;
}
