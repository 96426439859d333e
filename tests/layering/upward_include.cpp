// Built as part of faces/: the session's words lie above it and must not be found.
#include "core/session/words.h"
