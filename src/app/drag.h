// Automatic drag: a label marked for it is dragged as an outline and dropped on drop targets.
#pragma once

#include "app/widget_under_point.h"

#include <QPoint>
#include <functional>

class QWidget;

namespace tik {

class Label;

// Who drags: the real mouse, or a finger (mouse events made from a touch, see isTouchMouse).
enum class DragPointer { Mouse, Finger };

// Marks `chip` for automatic drag. Pressing the left button on it starts a drag: an outline of
// the chip's size follows the pointer, keeping the offset at which it was grabbed. Releasing the
// button over a drop target (or a control inside one) calls that target's handler with the
// chip; released anywhere else, nothing happens. The chip itself never moves. The chip's own
// press, move and release events drive the drag (the press grabs the mouse for the chip), so
// it works with the real mouse and with events sent straight to the chip. The mouse and a
// finger drag on their own, each its own chip (or the same one) to its own drop, so the two may
// drag at once; a pointer's new press ends its own earlier drag whose release never came.
void enableAutomaticDrag(Label* chip);

// Makes `target` a drop target whose handler receives the dropped chip. Setting it again
// replaces the handler.
void setDropHandler(QWidget* target, std::function<void(Label* chip)> onDrop);

// The outline of `pointer`'s drag under way, or null when it drags nothing.
QWidget* dragOutline(DragPointer pointer);
// The outline of the drag under way (of the one begun last when two run), or null when none runs.
QWidget* dragOutline();

} // namespace tik
