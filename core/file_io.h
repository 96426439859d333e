// Whole-file reads and writes that report failures in the platform's own words.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace corvantis {

// A file that could not be created or written; what() is the platform's message for it.
class EFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads a whole file into buffer (emptied first); false when it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& buffer);

// Creates or replaces the file with exactly these bytes; throws EFileError on any failure,
// including one that only shows when the data is flushed (a full disk).
void WriteWholeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// Appends text to an existing file; false on any failure.
bool AppendToExistingFile(const std::filesystem::path& path, std::string_view text);

}  // namespace corvantis
