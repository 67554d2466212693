// Timer service: every timer of every screen, on one injectable clock, with no tick ever dropped.
#pragma once

#include "app/clock.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <vector>

namespace tik {

class Timer;

// Ticks fall due at arm time + k × interval. runDue() runs every due tick in order of due time
// (ties in arming order); while a tick runs, now() is that tick's due time. The program lets a
// precise QTimer call runDue() at the next due tick, and an application event filter calls it
// before any input event, so an input event never overtakes an overdue tick. Tests drive a
// manual clock and call runDue() themselves.
class TimerService : public QObject {
    Q_OBJECT
public:
    enum class Scheduling { RealTimer, Manual };

    TimerService(const Clock& clock, Scheduling scheduling, QObject* parent = nullptr);
    ~TimerService() override;

    // The clock's time, or the due time of the tick being run.
    std::int64_t now() const;

    // Runs every tick due at the clock's current time.
    void runDue();

    // Ends all timing: no tick runs again and input events are swallowed.
    void shutdown();
    bool isShutDown() const { return shutDown_; }

    // The due time of the earliest armed tick, or -1 when no timer runs.
    std::int64_t nextDue() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class Timer;
    void attach(Timer* timer);
    void detach(Timer* timer);
    void arm(Timer* timer);
    void reschedule();
    Timer* earliestDue(std::int64_t limit) const;

    const Clock& clock_;
    Scheduling scheduling_;
    std::vector<Timer*> timers_;
    std::uint64_t nextSequence_ = 0;
    bool running_ = false;
    bool inTick_ = false;
    bool shutDown_ = false;
    std::int64_t tickNow_ = 0;
    QTimer wakeUp_;
};

// A timer of the service: an interval in ms and an enabled flag, like a form designer's timer.
// Enabling a stopped timer arms it (first tick one interval later); enabling a running one
// changes nothing; a new interval on a running timer re-arms it from now.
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
    TimerService& service_;
    bool attached_ = true; // false once the service is gone
    int interval_;
    bool enabled_ = false;
    std::int64_t due_ = 0;
    std::uint64_t sequence_ = 0;
};

} // namespace tik
