// Built as part of faces/: the folders before it are there to include.
#include "core/faces/face_detector.h"
#include "core/files/sha256.h"
#include "core/picture/raster.h"
