// The window's own words: what its dialogs and its status line say beyond the core's and the
// batch's words, made from values.
#pragma once

#include <QString>

namespace corvantis {

// Follows a crop's verdict in place of the advice to replace the wall, once 换背景 failed on
// the photo: another photo, before a plain wall.
QString NewPhotoForWallWords();

}  // namespace corvantis
