// File reads and writes that never wait on anything but a regular file, never leave a half-written
// file behind, and report failures in the platform's own words: every unit of core/files.
#pragma once

#include "core/files/file_error.h"
#include "core/files/file_identity.h"
#include "core/files/file_read.h"
#include "core/files/file_replacement.h"
#include "core/files/heap_trim.h"
#include "core/files/path_text.h"
#include "core/files/replacement_names.h"
#include "core/files/reserved_room.h"
