// The window as the program runs it, from the moment Qt has started to its end.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace corvantis {

class TForm1;

// Shows the window with what the program was given opened in it (TForm1::OpenGiven) and runs
// it until it is closed or asked to end: SIGTERM, SIGINT and SIGHUP (on Windows the console's
// events) end it as the batch program ends, a batch running stopping after the photos in
// progress and writing its report first. prepare gets the window before it is shown (tests).
int RunWindow(const std::vector<std::filesystem::path>& given,
              const std::function<void(TForm1&)>& prepare = {});

}  // namespace corvantis
