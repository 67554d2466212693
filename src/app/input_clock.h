// Input clock: the instant of each input event, taken from the event's own timestamp.
#pragma once

#include "timing/event_clock.h"

#include <QObject>
#include <cstdint>
#include <optional>

class QEvent;

namespace tik {

class TimerService;

// Watches every input event of the program (an application-wide event filter) and maps its
// timestamp onto the timer service's clock (EventClock), so that the instant of an input is when
// it happened, however long the window's thread was busy before handling it. Every event that
// passes anchors the mapping; the handlers of a press, a click or a drop ask for the instant of
// the event being handled.
class InputClock : public QObject {
    Q_OBJECT
public:
    explicit InputClock(TimerService& timers, QObject* parent = nullptr);
    ~InputClock() override;

    // The instant of the input being handled: the latest input event's own instant; the service's
    // now while no input event has come yet.
    std::int64_t instant() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TimerService& timers_;
    EventClock clock_;
    std::optional<std::int64_t> latest_;
};

} // namespace tik
