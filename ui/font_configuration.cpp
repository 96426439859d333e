#include "ui/font_configuration.h"

#ifdef CORVANTIS_HAS_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <thread>
#endif

namespace corvantis {

#ifdef CORVANTIS_HAS_FONTCONFIG
namespace {

// Joined when it is awaited, or at the latest when the program ends.
struct TReading {
    std::thread thread;
    ~TReading() {
        if (thread.joinable()) thread.join();
    }
};

TReading& Reading() {
    static TReading reading;
    return reading;
}

}  // namespace

void StartReadingFontConfiguration() {
    TReading& reading = Reading();
    if (reading.thread.joinable()) return;
    // FcInit loads the configuration once per process; Qt's own call then finds it loaded. Had Qt
    // asked first, both would have loaded it and one copy been dropped: slower, never wrong.
    reading.thread = std::thread([] { FcInit(); });
}

void AwaitFontConfiguration() {
    TReading& reading = Reading();
    if (reading.thread.joinable()) reading.thread.join();
}
#else
void StartReadingFontConfiguration() {}
void AwaitFontConfiguration() {}
#endif

}  // namespace corvantis
