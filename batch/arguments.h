// The batch program's command line: corvantis-batch [--out FOLDER] [--jobs N] [--recursive]
// [--overwrite] [--quiet] PHOTO_OR_FOLDER...
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvantis {

struct TBatchArguments {
    std::vector<std::filesystem::path> inputs;
    std::optional<std::filesystem::path> out;
    int jobs = 0;  // 0: one per core
    bool recursive = false;
    bool overwrite = false;
    bool quiet = false;
    bool help = false;
};

inline constexpr int kMaxJobs = 256;

struct TParsedArguments {
    std::optional<TBatchArguments> arguments;
    std::string error;  // what is wrong, for the user, when there are no arguments
};

// The arguments after the program's name, as UTF-8 text. Options may come anywhere before "--";
// "--out=FOLDER" and "--jobs=N" are taken too.
TParsedArguments ParseArguments(const std::vector<std::string>& arguments);

// What --help prints.
std::string UsageText();

}  // namespace corvantis
