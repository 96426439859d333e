// Failures of file access in the platform's own words.
#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace corvantis {

// A file that could not be created or written; what() is the platform's message for it.
class EFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The platform's own text for one of its error codes (errno, or on Windows GetLastError()).
std::string SystemErrorText(int code);

// The text for an error the standard library gave: the platform's own for the system's codes.
std::string ErrorCodeText(const std::error_code& error);

}  // namespace corvantis
