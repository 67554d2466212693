// Timer service: drift-free ticks on an injectable clock, none ever dropped.
#include "timing/timer_service.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>

namespace tik {

namespace {

// Runs the ticks of all attached timers in order of due time, on the clock the service was given.
// Each Timer keeps its own schedule; runDue() repeatedly picks the earliest due one, advances it
// and emits its tick, then reschedule() sets the single wake-up for the next. Arming, stopping or
// changing an interval also goes through reschedule(). After shutdown() the timers stay disabled,
// now() stands still, and an application-wide event filter swallows the input event types listed
// here.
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

// Keeps the wait within the int that QTimer takes. For a tick further off the wake-up comes early,
// finds nothing due and is set again.
constexpr std::int64_t kLongestWaitMs = 24 * 3600 * 1000;

} // namespace

TimerService::TimerService(const Clock& clock, Scheduling scheduling, QObject* parent)
    : QObject(parent), clock_(clock), scheduling_(scheduling) {
    wakeUp_.setSingleShot(true);
    wakeUp_.setTimerType(Qt::PreciseTimer);
    connect(&wakeUp_, &QTimer::timeout, this, &TimerService::runDue);
}

TimerService::~TimerService() {
    if (shutDown_ && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
    // Timers that outlive the service (its own children among them) no longer reach it.
    for (Timer* timer : timers_) {
        timer->enabled_ = false;
        timer->attached_ = false;
    }
}

std::int64_t TimerService::nextDue() const {
    Timer* next = earliestDue(INT64_MAX);
    return next == nullptr ? -1 : next->nextDue();
}

Timer* TimerService::earliestDue(std::int64_t limit) const {
    Timer* best = nullptr;
    for (Timer* timer : timers_) {
        // The strict comparison lets the timer attached first win when two are due at the same
        // instant.
        if (timer->enabled_ && timer->nextDue() <= limit &&
            (best == nullptr || timer->nextDue() < best->nextDue())) {
            best = timer;
        }
    }
    return best;
}

void TimerService::runDue() {
    // A slot that gets back here, directly or through a nested event loop, returns at once; the
    // outer loop runs the remaining ticks.
    if (running_ || shutDown_) {
        return;
    }
    running_ = true;
    // The limit is read once, so slow slots cannot keep the loop going for ever. With a timer of
    // 40 ms armed at 0 and the clock at 130, the ticks of 40, 80 and 120 run and 160 waits.
    const std::int64_t limit = clock_.nowMs();
    while (!shutDown_) {
        Timer* timer = earliestDue(limit);
        if (timer == nullptr) {
            break;
        }
        // The tick leaves the schedule before its slot runs; otherwise a slot that calls
        // setInterval() would queue this same tick again.
        timer->advance();
        emit timer->tick();
    }
    running_ = false;
    reschedule();
}

void TimerService::shutdown() {
    if (shutDown_) {
        return;
    }
    // The time is taken before the flag is set, because now() returns shutDownAt_ as soon as
    // shutDown_ is true.
    shutDownAt_ = clock_.nowMs();
    shutDown_ = true;
    wakeUp_.stop();
    for (Timer* timer : timers_) {
        timer->enabled_ = false;
        timer->overdue_.clear();
    }
    // Input still queued for the ended program goes nowhere.
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installEventFilter(this);
    }
}

bool TimerService::eventFilter(QObject* watched, QEvent* event) {
    if (shutDown_ && isInputEvent(event->type())) {
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TimerService::attach(Timer* timer) {
    timers_.push_back(timer);
}

void TimerService::detach(Timer* timer) {
    timers_.erase(std::remove(timers_.begin(), timers_.end(), timer), timers_.end());
}

void TimerService::reschedule() {
    // Changes made by slots during runDue() need no wake-up of their own: runDue() reschedules
    // once at its end.
    if (scheduling_ != Scheduling::RealTimer || running_ || shutDown_) {
        return;
    }
    const std::int64_t due = nextDue();
    if (due < 0) {
        wakeUp_.stop();
        return;
    }
    // A tick already overdue gives a wait of 0 and runs on the next pass of the event loop.
    const std::int64_t wait = std::clamp<std::int64_t>(due - clock_.nowMs(), 0, kLongestWaitMs);
    wakeUp_.start(static_cast<int>(wait));
}

// The interval is at least 1 ms: with 0, advance() would leave due_ where it is and runDue() would
// never finish.
Timer::Timer(TimerService& service, int intervalMs, QObject* parent)
    : QObject(parent), service_(service), interval_(std::max(1, intervalMs)) {
    service_.attach(this);
}

Timer::~Timer() {
    // Once the service is gone service_ refers to a dead object, so attached_ must be tested
    // before it is used.
    if (attached_) {
        service_.detach(this);
    }
}

void Timer::advance() {
    if (!overdue_.empty()) {
        overdue_.pop_front();
    } else {
        due_ += interval_;
    }
}

void Timer::setInterval(int ms) {
    const int previous = interval_;
    interval_ = std::max(1, ms);
    if (!enabled_ || !attached_) {
        return;
    }
    // Ticks that fell due under the old interval and have not run yet still run, in order.
    const std::int64_t now = service_.now();
    // With an old interval of 100, due_ at 300, now 520 and a new interval of 50, the ticks of
    // 300, 400 and 500 are queued and the next one is due at 570.
    for (; due_ <= now; due_ += previous) {
        overdue_.push_back(due_);
    }
    due_ = now + interval_;
    service_.reschedule();
}

void Timer::setEnabled(bool enabled) {
    if (!attached_ || service_.isShutDown() || enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    // Stopping also drops the ticks kept from an earlier interval, so starting again begins with
    // an empty queue.
    overdue_.clear();
    if (enabled_) {
        due_ = service_.now() + interval_;
    }
    service_.reschedule();
}

} // namespace tik
