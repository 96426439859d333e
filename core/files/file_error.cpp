#include "core/files/file_error.h"

#include "core/files/platform_files.h"

namespace corvantis::platform_files {

void ThrowError(TErrorCode code) { throw EFileError(SystemErrorText(code != 0 ? code : WriteFault())); }

}  // namespace corvantis::platform_files
