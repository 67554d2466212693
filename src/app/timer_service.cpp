// Timer service: drift-free ticks on an injectable clock, run before any later input event.
#include "app/timer_service.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>

namespace tik {

namespace {

bool isInputEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ShortcutOverride:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

TimerService::TimerService(const Clock& clock, Scheduling scheduling, QObject* parent)
    : QObject(parent), clock_(clock), scheduling_(scheduling) {
    wakeUp_.setSingleShot(true);
    wakeUp_.setTimerType(Qt::PreciseTimer);
    connect(&wakeUp_, &QTimer::timeout, this, &TimerService::runDue);
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installEventFilter(this);
    }
}

TimerService::~TimerService() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
    // Timers that outlive the service (its own children among them) no longer reach it.
    for (Timer* timer : timers_) {
        timer->enabled_ = false;
        timer->attached_ = false;
    }
}

std::int64_t TimerService::now() const {
    // Inside a tick this is the tick's due time, so a timer armed by a late tick does not inherit
    // the lateness.
    return inTick_ ? tickNow_ : clock_.nowMs();
}

std::int64_t TimerService::nextDue() const {
    Timer* next = earliestDue(INT64_MAX);
    return next == nullptr ? -1 : next->due_;
}

Timer* TimerService::earliestDue(std::int64_t limit) const {
    Timer* best = nullptr;
    for (Timer* timer : timers_) {
        if (!timer->enabled_ || timer->due_ > limit) {
            continue;
        }
        // Equal due times go to the timer armed first.
        if (best == nullptr || timer->due_ < best->due_ ||
            (timer->due_ == best->due_ && timer->sequence_ < best->sequence_)) {
            best = timer;
        }
    }
    return best;
}

void TimerService::runDue() {
    // An input event delivered while a tick runs comes back here through eventFilter(); the loop
    // already under way goes on instead.
    if (running_ || shutDown_) {
        return;
    }
    running_ = true;
    // Read once, so the loop has a fixed end. With a 40 ms timer armed at 1000 and the clock at
    // 1100, the ticks of 1040 and 1080 run now and the next stays due at 1120.
    const std::int64_t limit = clock_.nowMs();
    while (!shutDown_) {
        Timer* timer = earliestDue(limit);
        if (timer == nullptr) {
            break;
        }
        tickNow_ = timer->due_;
        // Moved on before the signal, so a handler that re-arms the timer has the last word. After
        // the signal the timer is not touched again, since the handler may have deleted it.
        timer->due_ += timer->interval_;
        inTick_ = true;
        emit timer->tick();
        inTick_ = false;
    }
    running_ = false;
    reschedule();
}

void TimerService::shutdown() {
    shutDown_ = true;
    wakeUp_.stop();
    for (Timer* timer : timers_) {
        timer->enabled_ = false;
    }
}

bool TimerService::eventFilter(QObject* watched, QEvent* event) {
    if (isInputEvent(event->type())) {
        if (shutDown_) {
            return true;
        }
        runDue();
        if (shutDown_) {
            return true; // a tick ended the program: the event goes nowhere
        }
    }
    return QObject::eventFilter(watched, event);
}

void TimerService::attach(Timer* timer) {
    timers_.push_back(timer);
}

void TimerService::detach(Timer* timer) {
    // The wake-up is left as it is: if it was set for this timer, runDue() finds nothing due and
    // plans the next one.
    timers_.erase(std::remove(timers_.begin(), timers_.end(), timer), timers_.end());
}

void TimerService::arm(Timer* timer) {
    timer->due_ = now() + timer->interval_;
    timer->sequence_ = nextSequence_++;
    reschedule();
}

void TimerService::reschedule() {
    // While ticks run, handlers may arm several timers; runDue() plans once at its end.
    if (scheduling_ != Scheduling::RealTimer || running_ || shutDown_) {
        return;
    }
    const std::int64_t due = nextDue();
    if (due < 0) {
        wakeUp_.stop();
        return;
    }
    // A tick that fell due meanwhile gives a wait of 0, not a negative one.
    const std::int64_t wait = std::max<std::int64_t>(0, due - clock_.nowMs());
    // The cap of one day keeps the wait within an int. Waking early does no harm: nothing is due
    // and runDue() plans again.
    wakeUp_.start(static_cast<int>(std::min<std::int64_t>(wait, 24 * 3600 * 1000)));
}

Timer::Timer(TimerService& service, int intervalMs, QObject* parent)
    : QObject(parent), service_(service), interval_(std::max(1, intervalMs)) {
    service_.attach(this);
}

Timer::~Timer() {
    if (attached_) {
        service_.detach(this);
    }
}

void Timer::setInterval(int ms) {
    // At least 1 ms: with 0 the due time would not advance and the loop in runDue() would not end.
    interval_ = std::max(1, ms);
    if (enabled_ && attached_) {
        service_.arm(this);
    }
}

void Timer::setEnabled(bool enabled) {
    if (!attached_ || service_.isShutDown()) {
        return;
    }
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    if (enabled_) {
        service_.arm(this);
    } else {
        service_.reschedule();
    }
}

} // namespace tik
