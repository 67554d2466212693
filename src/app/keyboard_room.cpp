// Room for an on-screen keyboard: the shift of a layer's controls from the keyboard's rectangle.
#include "app/keyboard_room.h"

#include "app/screen.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QPointer>
#include <QWidget>
#include <cstdlib>
#include <optional>

namespace tik {

namespace {

constexpr int kKeyboardMargin = 8;

// The smallest shift that puts `area` clear of `keyboard` (with `margin`) inside `window`, if any.
std::optional<int> shiftClear(QRect area, QRect keyboard, QRect window, int margin) {
    if (!area.adjusted(-margin, -margin, margin, margin).intersects(keyboard)) {
        return 0;
    }
    // QRect's bottom() is its last row, hence the extra 1: with the keyboard's top at 400, a
    // margin of 8 and the area's bottom at 450, up is -59, so the area ends at 391 and rows 392 to
    // 399 stay free.
    const int up = keyboard.top() - margin - 1 - area.bottom();
    const int down = keyboard.bottom() + margin + 1 - area.top();
    const bool upFits = area.top() + up >= window.top();
    const bool downFits = area.bottom() + down <= window.bottom();
    if (upFits && downFits) {
        return std::abs(up) <= std::abs(down) ? up : down;
    }
    if (upFits) {
        return up;
    }
    if (downFits) {
        return down;
    }
    return std::nullopt;
}

} // namespace

int keyboardShift(const QList<QRect>& keep, QRect keyboard, QRect window, int margin) {
    // A closed keyboard has an empty rectangle; the 0 puts shifted controls back.
    if (keyboard.isEmpty()) {
        return 0;
    }
    // The order of `keep` is its priority: when the rectangle around all entries cannot be
    // cleared, the last is dropped and the rest tried, down to the first alone.
    for (qsizetype count = keep.size(); count > 0; --count) {
        QRect area;
        for (qsizetype i = 0; i < count; ++i) {
            area |= keep[i];
        }
        if (const std::optional<int> shift = shiftClear(area, keyboard, window, margin)) {
            return *shift;
        }
    }
    return 0;
}

// `keyboard` must be in the window's coordinates, like the places compared with it. The shift
// already applied is subtracted from each place, so repeated calls do not add up.
void makeRoomForKeyboard(Screen* layer, const QList<QWidget*>& keep, QRect keyboard) {
    QWidget* window = layer->window();
    QList<QRect> places;
    for (QWidget* widget : keep) {
        if (widget != nullptr && widget->isVisibleTo(layer)) {
            // Where the control stands with the layer's controls in their places.
            places.append(
                QRect(widget->mapTo(window, QPoint(0, 0)) - QPoint(0, layer->contentShift()),
                      widget->size()));
        }
    }
    layer->setContentShift(keyboardShift(places, keyboard, window->rect(), kKeyboardMargin));
}

// Acts at the next change of the keyboard's rectangle, not at once. Each call adds a connection,
// which ends with `layer`, its context object.
void followKeyboard(Screen* layer, const QList<QWidget*>& keep) {
    QInputMethod* method = QGuiApplication::inputMethod();
    QList<QPointer<QWidget>> kept;
    for (QWidget* widget : keep) {
        // A kept widget may be destroyed before the layer; its QPointer then reads null and is
        // skipped.
        kept.append(widget);
    }
    QObject::connect(method, &QInputMethod::keyboardRectangleChanged, layer, [layer, kept, method] {
        if (!layer->isVisible()) {
            return;
        }
        QList<QWidget*> keep;
        for (const QPointer<QWidget>& widget : kept) {
            if (widget != nullptr) {
                keep.append(widget);
            }
        }
        // Rounds outwards, so a fractional keyboard edge still counts as covered.
        makeRoomForKeyboard(layer, keep, method->keyboardRectangle().toAlignedRect());
    });
}

} // namespace tik
