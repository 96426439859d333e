// The batch program's command line: corvantis-batch [--out FOLDER] [--jobs N] [--recursive]
// [--overwrite] [--background blue|red|white] [--quiet] PHOTO_OR_FOLDER...
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/background/backdrop.h"

namespace corvantis {

struct TBatchArguments {
    std::vector<std::filesystem::path> inputs;
    std::optional<std::filesystem::path> out;
    int jobs = 0;  // 0: one per core
    bool recursive = false;
    bool overwrite = false;
    std::optional<TBackdrop> background;  // every photo put on this colour
    bool quiet = false;
    bool help = false;
};

inline constexpr int kMaxJobs = 256;

struct TParsedArguments {
    std::optional<TBatchArguments> arguments;
    std::string error;  // what is wrong, for the user, when there are no arguments
};

// The arguments after the program's name, as UTF-8 text. Options may come anywhere before "--";
// "--out=FOLDER", "--jobs=N" and "--background=COLOUR" are taken too; the colour is blue, red or
// white in any case, or 蓝, 红, 白 (蓝色, 红色, 白色).
TParsedArguments ParseArguments(const std::vector<std::string>& arguments);

// What --help prints.
std::string UsageText();

}  // namespace corvantis
