#include "ui/program.h"

#include <QApplication>

#include "batch/console.h"
#include "ui/mian.h"

namespace corvantis {

int RunWindow(const std::vector<std::filesystem::path>& given,
              const std::function<void(TForm1&)>& prepare) {
    TForm1 Form1;
    // Told on another thread: the window hears of it in its own.
    CallOnInterrupt([&Form1] {
        QMetaObject::invokeMethod(&Form1, [&Form1] { Form1.EndOnRequest(); }, Qt::QueuedConnection);
    });
    if (prepare) prepare(Form1);
    Form1.show();
    Form1.OpenGiven(given);
    const int status = QApplication::exec();
    CallOnInterrupt({});  // before the window goes
    return status;
}

}  // namespace corvantis
