// Tests of the input events' instants: the timestamps mapped onto the timer service's clock
// (anchor, a busy thread, unstamped events, wrap and jumps), and the program's input clock.
#include "app/input_clock.h"
#include "manual_clock.h"
#include "timing/event_clock.h"
#include "timing/timer_service.h"

#include <QMouseEvent>
#include <QTest>
#include <QWidget>

using namespace tik;

using Stamps = QList<quint64>;
using Instants = QList<qint64>;

namespace {

// The last value before a 32-bit timestamp starts again at 0; the wrap rows count back from it.
constexpr quint64 kLast32 = 0xFFFFFFFFu;

// A mouse event stamped `timestamp`, sent to `target`.
void sendStamped(QWidget* target, QEvent::Type type, ulong timestamp) {
    const QPointF at(5, 5);
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    // The stamp is set by hand, since an event built in code carries 0, which the event clock
    // takes for "now". sendEvent() delivers at once, so the handler has run before this function
    // returns.
    event.setTimestamp(timestamp);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

class EventClockTest : public QObject {
    Q_OBJECT

private slots:
    // Events stamped `stamps` (the window system's ms) handled at `nows` (the service's clock)
    // get the instants `instants`.
    void mapsEachEventToWhenItHappened_data() {
        QTest::addColumn<Stamps>("stamps");
        QTest::addColumn<Instants>("nows");
        QTest::addColumn<Instants>("instants");
        // The offset becomes 100 - 5000 = -4900, which many of the rows below start from.
        QTest::newRow("the first event anchors") << Stamps{5000} << Instants{100} << Instants{100};
        QTest::newRow("on time") << Stamps{5000, 5010, 5020} << Instants{100, 110, 120}
                                 << Instants{100, 110, 120};
        // The offset stays -4900, so 5100 gives 200 although it was handled at 450.
        QTest::newRow("busy thread before a press")
            << Stamps{5000, 5100, 5150} << Instants{100, 450, 460} << Instants{100, 200, 250};
        QTest::newRow("busy 0.5 s before two events")
            << Stamps{5000, 5010, 5300, 5400} << Instants{100, 110, 910, 911}
            << Instants{100, 110, 400, 500};
        // The second event's delay, 310 - 5100 = -4790, is below the first one's -4700 and takes
        // over as the offset: 5200 - 4790 = 410.
        QTest::newRow("the least delayed event anchors")
            << Stamps{5000, 5100, 5200} << Instants{300, 310, 700} << Instants{300, 310, 410};
        QTest::newRow("never later than now")
            << Stamps{5000, 5500} << Instants{100, 200} << Instants{100, 200};
        // 5050 - 4900 would be 150, before the 200 already given, so it is raised to 200.
        QTest::newRow("never before the instant before")
            << Stamps{5000, 5100, 5050} << Instants{100, 200, 210} << Instants{100, 200, 200};
        // The 400 given to the unstamped event is not remembered as the last instant, so the next
        // one may still be 200.
        QTest::newRow("unstamped: now, the rest left alone")
            << Stamps{5000, 0, 5100} << Instants{100, 400, 420} << Instants{100, 400, 200};
        QTest::newRow("unstamped first")
            << Stamps{0, 5000, 5100} << Instants{50, 100, 300} << Instants{50, 100, 200};
        // From kLast32 - 5 to 200 is a step of 206 modulo 2^32, hence 1290 + 206 = 1496.
        QTest::newRow("32-bit wrap") << Stamps{kLast32 - 295, kLast32 - 5, 200}
                                     << Instants{1000, 1290, 1800} << Instants{1000, 1290, 1496};
        // Going from 10 back to kLast32 is a step of -11, not almost a whole wrap forward. That
        // gives 1005, which is then raised to the 1016 before it.
        QTest::newRow("stamped before the wrap, handled after")
            << Stamps{kLast32 - 5, 10, kLast32} << Instants{1000, 1016, 1100}
            << Instants{1000, 1016, 1016};
        QTest::newRow("64-bit stamps")
            << Stamps{5000000000, 5000000100} << Instants{100, 300} << Instants{100, 200};
        // With the old offset the second event would lie about 899 s back, beyond kLongestDelayMs,
        // so it anchors anew at 200 - 1000 = -800.
        QTest::newRow("window clock jumped back: now, anchored anew")
            << Stamps{900000, 1000, 1100} << Instants{100, 200, 400} << Instants{100, 200, 300};
        // A jump forward needs no special case: it only looks like a less delayed event, and the
        // smaller offset is taken over.
        QTest::newRow("window clock jumped forward")
            << Stamps{1000, 900000, 900100} << Instants{100, 200, 450} << Instants{100, 200, 300};
        // The limit itself is still accepted: the event maps to 5000 and is handled at 10000,
        // exactly 5000 ms later. One millisecond more, in the next row, makes it a jump.
        QTest::newRow("the longest delay still counts")
            << Stamps{5000, 10000} << Instants{0, EventClock::kLongestDelayMs * 2}
            << Instants{0, EventClock::kLongestDelayMs};
        QTest::newRow("a longer one is a jump")
            << Stamps{5000, 10000} << Instants{0, EventClock::kLongestDelayMs * 2 + 1}
            << Instants{0, EventClock::kLongestDelayMs * 2 + 1};
    }
    void mapsEachEventToWhenItHappened() {
        QFETCH(Stamps, stamps);
        QFETCH(Instants, nows);
        QFETCH(Instants, instants);
        // Checked first, because the loop indexes `nows` by the length of `stamps`.
        QCOMPARE(nows.size(), stamps.size());
        // One clock for the whole row, since each instant depends on the offset and last instant
        // left by the events before it.
        EventClock clock;
        Instants given;
        for (qsizetype i = 0; i < stamps.size(); ++i) {
            given << clock.instantOf(stamps[i], nows[i]);
        }
        QCOMPARE(given, instants);
    }

    // The program's input clock sees every input event: a handler gets the instant its event
    // happened, however late it runs.
    void inputClockGivesTheHandledEventsInstant() {
        // The timer service keeps a reference to this clock, so the clock has to be declared
        // before it and outlive it.
        ManualClock clock;
        TimerService timers(clock, TimerService::Scheduling::Manual);
        InputClock input(timers);
        QWidget widget;
        widget.resize(20, 20);
        // Reads the instant while the event is being delivered, as a real handler would. By then
        // the input clock must already have seen the event.
        struct Probe : QObject {
            const InputClock* input = nullptr;
            Instants seen;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::MouseButtonPress ||
                    e->type() == QEvent::MouseButtonRelease) {
                    seen << input->instant();
                }
                // Lets the event go on to the widget.
                return false;
            }
        } probe;
        probe.input = &input;
        widget.installEventFilter(&probe);

        clock.set(700);
        QCOMPARE(input.instant(), std::int64_t(700)); // no input yet: now
        // Anchors the offset at 700 - 90000 = -89300; the stamps 90300 and 90350 below then map to
        // 1000 and 1050, although both are handled at 1400.
        sendStamped(&widget, QEvent::MouseButtonPress, 90000);
        clock.set(710);
        sendStamped(&widget, QEvent::MouseButtonRelease, 90010);
        clock.set(1400); // the thread was busy: the next press happened at 1000
        sendStamped(&widget, QEvent::MouseButtonPress, 90300);
        sendStamped(&widget, QEvent::MouseButtonRelease, 90350);
        sendStamped(&widget, QEvent::MouseButtonPress, 0); // made by the program: now
        QCOMPARE(probe.seen, (Instants{700, 710, 1000, 1050, 1400}));
        QCOMPARE(input.instant(), std::int64_t(1400));
    }
};

QTEST_MAIN(EventClockTest)
#include "test_event_clock.moc"
