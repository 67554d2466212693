// Room for an on-screen keyboard: a layer's controls move up or down so that the ones it needs
// stay clear of the keyboard, while the layer itself keeps filling the stage.
#pragma once

#include <QList>
#include <QRect>

class QWidget;

namespace tik {

class Screen;

// The vertical shift (pixels; negative: up, positive: down) that puts the rectangles of `keep`
// clear of a keyboard at `keyboard`, each at least `margin` pixels from it, and all within
// `window` (every rectangle in the window's coordinates). `keep` is in order of need: when not all
// of them fit beside the keyboard, the last is given up, then the one before it, and so on. The
// smallest move that clears them, above or below the keyboard; 0 when the keyboard does not reach
// them, is not shown (empty), or leaves no room even for the first.
int keyboardShift(const QList<QRect>& keep, QRect keyboard, QRect window, int margin);

// Moves the controls of `layer` by keyboardShift() for the controls `keep` (in order of need) and
// the keyboard at `keyboard` (window coordinates; empty: no keyboard), back to their places when
// the keyboard goes. The layer stays where it is, so its background still fills the stage.
void makeRoomForKeyboard(Screen* layer, const QList<QWidget*>& keep, QRect keyboard);

// Follows the platform's on-screen keyboard (QInputMethod's keyboard rectangle) for `keep` on
// `layer` while the layer is shown.
void followKeyboard(Screen* layer, const QList<QWidget*>& keep);

} // namespace tik
