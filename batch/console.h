// The batch program's dealings with the platform: its command line and its own folder, the
// console it writes to, and Ctrl+C.
#pragma once

#include <atomic>
#include <filesystem>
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
// Ctrl+C, Ctrl+Break and closing the console) sets stop instead of ending the program.
void StopOnInterrupt(std::atomic<bool>& stop);

}  // namespace corvantis
