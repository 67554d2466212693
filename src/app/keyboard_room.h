// Room for an on-screen keyboard: a layer moves up so that its text box stays above the keyboard.
#pragma once

#include <QRect>

class QWidget;

namespace tik {

// How far up a box at `box` must move to stand `margin` pixels above a keyboard at `keyboard`
// (both in the window's coordinates); 0 when the keyboard does not reach it or is not shown. Never
// more than the box's own top, so the box never leaves the window.
int liftAbove(QRect box, QRect keyboard, int margin);

// Moves the full-screen `layer` up by liftAbove() for `box` and the keyboard at `keyboard`
// (window coordinates; empty: no keyboard), back to its place when the keyboard goes.
void makeRoomForKeyboard(QWidget* layer, QWidget* box, QRect keyboard);

// Follows the platform's on-screen keyboard (QInputMethod's keyboard rectangle) for `box` on
// `layer`.
void followKeyboard(QWidget* layer, QWidget* box);

} // namespace tik
