// Timer service: every timer of every screen, on one injectable clock, with no tick ever dropped.
#pragma once

#include "timing/clock.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <vector>

namespace tik {

class Timer;

// Ticks fall due at arm time + k × interval. runDue() runs every due tick in order of due time
// (ties in the order the timers were made). The program lets a precise QTimer call runDue() at
// the next due tick; tests drive a manual clock and call runDue() themselves.
class TimerService : public QObject {
    Q_OBJECT
public:
    enum class Scheduling { RealTimer, Manual };

    TimerService(const Clock& clock, Scheduling scheduling, QObject* parent = nullptr);
    ~TimerService() override;

    // The clock's time; once the service is shut down, the time it was shut down.
    std::int64_t now() const { return shutDown_ ? shutDownAt_ : clock_.nowMs(); }

    // Runs every tick due at the clock's current time.
    void runDue();

    // Ends all timing: no tick runs again, time stands still and input events are swallowed.
    void shutdown();
    bool isShutDown() const { return shutDown_; }

    // The due time of the earliest tick still to run, or -1 when no timer runs.
    std::int64_t nextDue() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class Timer;
    void attach(Timer* timer);
    void detach(Timer* timer);
    void reschedule();
    Timer* earliestDue(std::int64_t limit) const;

    const Clock& clock_;
    Scheduling scheduling_;
    std::vector<Timer*> timers_;
    bool running_ = false;
    bool shutDown_ = false;
    std::int64_t shutDownAt_ = 0;
    QTimer wakeUp_;
};

// A timer of the service: an interval in ms and an enabled flag, like a form designer's timer.
// Enabling a stopped timer arms it (first tick one interval later); enabling a running one
// changes nothing; a new interval on a running timer re-arms it from now, after the ticks
// already due under the old interval (they still run); disabling drops what is still to come.
class Timer : public QObject {
    Q_OBJECT
public:
    Timer(TimerService& service, int intervalMs, QObject* parent = nullptr);
    ~Timer() override;

    int interval() const { return interval_; }
    void setInterval(int ms);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    void start() { setEnabled(true); }
    void stop() { setEnabled(false); }

signals:
    void tick();

private:
    friend class TimerService;
    // The due time of this timer's next tick: an overdue one kept from before a re-arm, or due_.
    std::int64_t nextDue() const { return overdue_.empty() ? due_ : overdue_.front(); }
    // Takes the next tick off the schedule.
    void advance();

    TimerService& service_;
    bool attached_ = true; // false once the service is gone
    int interval_;
    bool enabled_ = false;
    std::int64_t due_ = 0;
    std::deque<std::int64_t> overdue_;
};

} // namespace tik
