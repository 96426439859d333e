// Failures of file access in the platform's own words.
#pragma once

#include <stdexcept>
#include <string>

namespace corvantis {

// A file that could not be created or written; what() is the platform's message for it.
class EFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The platform's own text for one of its error codes (errno, or on Windows GetLastError()).
std::string SystemErrorText(int code);

}  // namespace corvantis
