// The plain colours a registration photo's background may have, in the shades ID photos use.
#pragma once

#include "core/checks/checks.h"
#include "core/picture/raster.h"

namespace corvantis {

enum class TBackdrop { Blue, Red, White };

// Blue (67, 142, 219), red (255, 0, 0), white (255, 255, 255).
TRgb BackdropColour(TBackdrop backdrop);

// The class the save checks give that colour.
ColourClass BackdropClass(TBackdrop backdrop);

}  // namespace corvantis
