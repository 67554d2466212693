// Input clock: every input event's timestamp mapped onto the timer service's clock as it passes.
#include "app/input_clock.h"

#include "timing/timer_service.h"

#include <QCoreApplication>
#include <QInputEvent>

namespace tik {

namespace {

// The events a player makes, each stamped by the window system when it happened. A finger's
// touches count as the mouse events the touch input plays of them, which carry their stamps.
bool isPlayersInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

InputClock::InputClock(TimerService& timers, QObject* parent) : QObject(parent), timers_(timers) {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installEventFilter(this);
    }
}

InputClock::~InputClock() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

std::int64_t InputClock::instant() const {
    return latest_.value_or(timers_.now());
}

bool InputClock::eventFilter(QObject* watched, QEvent* event) {
    // A mouse event passes once for the window and once for each widget it is offered to, with
    // the same timestamp: the same instant each time.
    if (isPlayersInput(event->type())) {
        latest_ = clock_.instantOf(static_cast<QInputEvent*>(event)->timestamp(), timers_.now());
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tik
