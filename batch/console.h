// The batch program's dealings with the platform: its command line and its own folder, the
// console it writes to, and Ctrl+C.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvantis {

enum class TStream { Out, Error };

// The arguments after the program's name as UTF-8 (on Windows from the wide command line, so
// that any folder name arrives whatever the system's code page).
std::vector<std::string> CommandLineArguments(int argc, char** argv);
// The folder of the running program (its real place, through links).
std::filesystem::path ProgramFolder(const char* argv0);

bool IsTerminal(TStream stream);
// Columns of the terminal (80 when it cannot be told).
int TerminalColumns();
// Writes UTF-8 text as it is (to a Windows console as wide characters) and flushes.
void WriteText(TStream stream, std::string_view utf8);

// From now on the first Ctrl+C (SIGINT, SIGTERM, SIGHUP when the terminal closes; on Windows
// Ctrl+C, Ctrl+Break, closing the console, logging off and shutting down) sets stop instead of
// ending the program. On Windows the console's close, log-off and shutdown end the program once
// it has finished (or when the system's time is up), not when the handler returns.
void StopOnInterrupt(std::atomic<bool>& stop);

// The same for a program with an event loop (the window), which is told instead of polling: from
// now on each of those signals and events calls interrupted, on a thread of its own, instead of
// ending the program. An empty function ends the calls (one under way is waited for), before what
// interrupted reaches goes away.
void CallOnInterrupt(std::function<void()> interrupted);

}  // namespace corvantis
