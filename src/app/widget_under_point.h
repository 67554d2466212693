// The control the mouse sees at a point: what a drag drops on and what a finger plays to.
#pragma once

#include <QPoint>

class QWidget;

namespace tik {

// The control the mouse sees at a global point in `origin`'s window: the topmost visible one, so a
// layer above (the stopwatch over the colour task) hides what lies beneath it; mouse-transparent
// controls are looked through. Null when the point lies outside the window. (Defined with the
// automatic drag, in drag.cpp; the touch input includes this header alone, so drag and touch
// input do not include each other.)
QWidget* widgetUnderPoint(QWidget* origin, QPoint global);

} // namespace tik
