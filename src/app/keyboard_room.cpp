// Room for an on-screen keyboard: the layer's lift from the keyboard's rectangle.
#include "app/keyboard_room.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace tik {

namespace {

constexpr int kKeyboardMargin = 8;

} // namespace

int liftAbove(QRect box, QRect keyboard, int margin) {
    if (keyboard.isEmpty() || keyboard.top() > box.bottom() + margin) {
        return 0;
    }
    return std::clamp(box.bottom() + margin - keyboard.top() + 1, 0, std::max(0, box.top()));
}

void makeRoomForKeyboard(QWidget* layer, QWidget* box, QRect keyboard) {
    // Where the box stands with the full-screen layer in its place, at the window's top.
    const QRect placed(box->mapTo(layer->window(), QPoint(0, 0)) - QPoint(0, layer->y()),
                       box->size());
    layer->move(layer->x(), -liftAbove(placed, keyboard, kKeyboardMargin));
}

void followKeyboard(QWidget* layer, QWidget* box) {
    QInputMethod* method = QGuiApplication::inputMethod();
    QObject::connect(method, &QInputMethod::keyboardRectangleChanged, layer,
                     [layer, box = QPointer<QWidget>(box), method] {
                         if (box != nullptr && layer->isVisible()) {
                             makeRoomForKeyboard(layer, box,
                                                 method->keyboardRectangle().toAlignedRect());
                         }
                     });
}

} // namespace tik
