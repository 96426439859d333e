/*
 * Turns the command line's words into either a filled TBatchArguments or one error text, in a
 * single pass from left to right that ends at the first word it cannot take. Inputs add up in the
 * order given, while a repeated option keeps its last value. An option's value may be the
 * following word, so the loop's index also moves inside the loop body.
 */
#include "batch/arguments.h"

#include <charconv>

#include "batch/batch_words.h"
#include "core/session/user_interface.h"

namespace corvantis {
namespace {

TParsedArguments Error(std::string text) { return {std::nullopt, std::move(text)}; }

// The whole text must be a number from 1 to kMaxJobs: "256" passes, while "257", "0", "+4", "8x"
// and an empty text give nullopt. The end check refuses "8x", where from_chars stops at the x
// without an error.
std::optional<int> JobCount(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxJobs)
        return std::nullopt;
    return value;
}

}  // namespace

TParsedArguments ParseArguments(const std::vector<std::string>& arguments) {
    TBatchArguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // After "--" even "-r" is an input, and a lone "-" is one anywhere.
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
            if (a.empty()) return Error(kEmptyNameError);
            parsed.inputs.push_back(PathFromUtf8(a));
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        // The value of --name VALUE or --name=VALUE.
        auto value = [&](const std::string& name) -> std::optional<std::string> {
            if (a.rfind(name + "=", 0) == 0) return a.substr(name.size() + 1);
            // The next word is taken whatever it looks like: "--out --quiet" names a folder
            // "--quiet". The reference a still holds the option itself after the index moves.
            if (a == name && i + 1 < arguments.size()) return arguments[++i];
            return std::nullopt;
        };
        if (a == "--help" || a == "-h") {
            parsed.help = true;
        } else if (a == "--recursive" || a == "-r") {
            parsed.recursive = true;
        } else if (a == "--overwrite") {
            parsed.overwrite = true;
        } else if (a == "--quiet" || a == "-q") {
            parsed.quiet = true;
        } else if (a == "--out" || a.rfind("--out=", 0) == 0 || a == "-o") {
            const auto folder = a == "-o" ? value("-o") : value("--out");
            // "--out=" gives an empty value, refused like a missing one.
            if (!folder || folder->empty()) return Error(kOutValueError);
            parsed.out = PathFromUtf8(*folder);
        } else if (a == "--jobs" || a.rfind("--jobs=", 0) == 0 || a == "-j") {
            const auto count = a == "-j" ? value("-j") : value("--jobs");
            const auto jobs = count ? JobCount(*count) : std::nullopt;
            if (!jobs) return Error(JobsValueError(kMaxJobs));
            parsed.jobs = *jobs;
        } else if (a == "--background" || a.rfind("--background=", 0) == 0) {
            const auto colour = value("--background");
            const auto backdrop = colour ? BackdropNamed(*colour) : std::nullopt;
            if (!backdrop) return Error(kBackgroundValueError);
            parsed.background = *backdrop;
        } else {
            return Error(UnknownOptionError(a));
        }
    }
    // Help needs no input, but a bad option before or after it still gives an error.
    if (!parsed.help && parsed.inputs.empty()) return Error(kNoInputMessage);
    return {parsed, {}};
}

std::string UsageText() { return UsageWords(); }

}  // namespace corvantis
