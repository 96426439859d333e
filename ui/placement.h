// Where the captionless window goes on the screen: it has no caption bar to drag it back by, so
// it is always placed where its banner and buttons can be reached.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace corvantis {

// The top-left corner for a window of this size centred in the available area, along each axis
// where it fits; where it does not, at the area's left or top edge.
QPoint CentredIn(QSize window, QRect available);
// The top-left corner nearest to wanted at which the window lies inside the available area,
// along each axis where it fits; where it does not, at the area's left or top edge.
QPoint KeptIn(QSize window, QRect available, QPoint wanted);

}  // namespace corvantis
