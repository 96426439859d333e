/*
 * Turns error codes into text, either returned or thrown as an EFileError.
 */
#include "core/files/file_error.h"

#include "core/files/platform_files.h"

namespace corvantis {

std::string ErrorCodeText(const std::error_code& error) {
    return error.category() == std::system_category() ? SystemErrorText(error.value())
                                                      : error.message();
}

}  // namespace corvantis

namespace corvantis::platform_files {

void ThrowError(TErrorCode code) {
    // A code of 0 names no failure, so WriteFault() stands in for it.
    throw EFileError(SystemErrorText(code != 0 ? code : WriteFault()));
}

}  // namespace corvantis::platform_files
