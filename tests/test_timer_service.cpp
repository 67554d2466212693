// Tests of the timer service: exact due times, no dropped ticks, ordering, input after overdue
// ticks.
#include "test_game.h"

#include <QTest>
#include <QWidget>

using namespace tik;

// Drives timers by hand: a test moves a ManualClock forward, calls runDue(), and compares what the
// ticks wrote into a Log. Inside a tick, service.now() has to read that tick's due time and not
// the clock, so a single large jump is enough to check exact times. The last two tests also send
// mouse presses, because the service decides what runs before an input event and, after
// shutdown(), whether the event arrives.
class TimerServiceTest : public QObject {
    Q_OBJECT

private:
    struct Log {
        std::vector<std::pair<QString, std::int64_t>> entries;
    };

    // The service is the timer's parent and deletes it, so tests keep plain pointers. The log is
    // captured by reference and must outlive the ticks. Each entry stores now() as read inside the
    // tick.
    static Timer* logged(TimerService& service, const QString& name, int interval, Log& log) {
        auto* timer = new Timer(service, interval, &service);
        QObject::connect(timer, &Timer::tick,
                         [&service, &log, name] { log.entries.emplace_back(name, service.now()); });
        return timer;
    }

private slots:
    void ticksFallDueAtArmTimePlusMultiples_data() {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("armAt");
        QTest::addColumn<int>("runUntil");
        QTest::addColumn<int>("expectedTicks");
        QTest::newRow("10 ms, one second") << 10 << 0 << 1000 << 100;
        QTest::newRow("10 ms, just before the 100th") << 10 << 0 << 999 << 99;
        // Ticks fall at 107, 207 and so on: the ninth at 907, the tenth at 1007. Stopping at 1006
        // therefore gives 9, and the next row, one millisecond later, gives 10.
        QTest::newRow("armed at 7, 100 ms") << 100 << 7 << 1006 << 9;
        QTest::newRow("armed at 7, 100 ms, exactly") << 100 << 7 << 1007 << 10;
        QTest::newRow("1000 ms, ten minutes") << 1000 << 0 << 600000 << 600;
    }
    void ticksFallDueAtArmTimePlusMultiples() {
        QFETCH(int, interval);
        QFETCH(int, armAt);
        QFETCH(int, runUntil);
        QFETCH(int, expectedTicks);
        ManualClock clock;
        TimerService service(clock, TimerService::Scheduling::Manual);
        Log log;
        Timer* timer = logged(service, "t", interval, log);
        clock.set(armAt);
        timer->start();
        // One big jump: every overdue tick still runs, each at its own due time.
        clock.set(runUntil);
        service.runDue();
        // A failed QCOMPARE returns from the test, so the loop below cannot index past the end of
        // the log.
        QCOMPARE(int(log.entries.size()), expectedTicks);
        for (int k = 0; k < expectedTicks; ++k) {
            // The first tick comes one interval after arming, not at once: for k = 0, 7 + 1 * 100
            // = 107.
            QCOMPARE(log.entries[k].second, std::int64_t(armAt + (k + 1) * interval));
        }
    }

    void sameInstantRunsInArmingOrder() {
        ManualClock clock;
        TimerService service(clock, TimerService::Scheduling::Manual);
        Log log;
        Timer* late = logged(service, "late", 300, log);
        Timer* early = logged(service, "early", 100, log);
        late->start(); // armed first: first at 300, 600
        early->start();
        clock.set(600);
        service.runDue();
        // Due time decides first; at 300 and 600 both timers are due, and "late" goes ahead
        // because it was armed first.
        const std::vector<std::pair<QString, std::int64_t>> expected = {
            {"early", 100}, {"early", 200}, {"late", 300}, {"early", 300},
            {"early", 400}, {"early", 500}, {"late", 600}, {"early", 600}};
        QCOMPARE(log.entries, expected);
    }

    void timerArmedInsideATickIsAlignedToItsDueTime() {
        ManualClock clock;
        TimerService service(clock, TimerService::Scheduling::Manual);
        Log log;
        Timer* second = logged(service, "second", 1000, log);
        auto* first = new Timer(service, 250, &service);
        QObject::connect(first, &Timer::tick, [&] {
            // Without the stop, this timer would tick again at 500, 750 and so on during the same
            // runDue().
            first->stop();
            second->start();
        });
        first->start();
        clock.set(5000); // the first tick ran late, at 5000, but "now" inside it was 250
        service.runDue();
        QCOMPARE(int(log.entries.size()), 4);
        // Counted from 250, not from 5000: ticks at 1250, 2250, 3250 and 4250, with the next,
        // 5250, past the clock.
        QCOMPARE(log.entries.front().second, std::int64_t(1250));
        QCOMPARE(log.entries.back().second, std::int64_t(4250));
    }

    void enablingARunningTimerChangesNothing() {
        ManualClock clock;
        TimerService service(clock, TimerService::Scheduling::Manual);
        Log log;
        Timer* timer = logged(service, "t", 500, log);
        timer->start();
        clock.set(400);
        service.runDue();
        // Re-arming here, at 400, would move the tick to 900 and leave the log empty at 500.
        timer->start();
        timer->setEnabled(true);
        clock.set(500);
        service.runDue();
        QCOMPARE(int(log.entries.size()), 1);
        QCOMPARE(log.entries[0].second, std::int64_t(500));
    }

    void newIntervalReArmsFromNowAndDisablingStopsAtOnce() {
        ManualClock clock;
        TimerService service(clock, TimerService::Scheduling::Manual);
        Log log;
        Timer* timer = logged(service, "t", 250, log);
        timer->start();
        clock.set(300);
        service.runDue(); // tick at 250
        // The new interval counts from the change at 300, so the next tick is at 800, not at 250 +
        // 500 = 750; 799 must still show one entry.
        timer->setInterval(500);
        clock.set(799);
        service.runDue();
        QCOMPARE(int(log.entries.size()), 1);
        clock.set(800);
        service.runDue();
        QCOMPARE(log.entries.back().second, std::int64_t(800));
        timer->stop();
        clock.set(5000);
        service.runDue();
        QCOMPARE(int(log.entries.size()), 2);
        // Enabled again: armed from now.
        timer->start();
        clock.set(5500);
        service.runDue();
        QCOMPARE(log.entries.back().second, std::int64_t(5500));
    }

    void overdueTicksRunBeforeTheNextInputEvent() {
        ManualClock clock;
        TimerService service(clock, TimerService::Scheduling::Manual);
        Log log;
        Timer* timer = logged(service, "t", 10, log);
        timer->start();
        QWidget widget;
        widget.resize(50, 50);
        // Starts at -1 so that a press that never reached the filter differs from one that saw no
        // ticks.
        int ticksSeenAtPress = -1;
        struct PressProbe : QObject {
            std::function<void()> onPress;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::MouseButtonPress) {
                    onPress();
                }
                return false;
            }
        } probe;
        probe.onPress = [&] { ticksSeenAtPress = int(log.entries.size()); };
        widget.installEventFilter(&probe);
        clock.set(95); // nine ticks overdue, nobody ran them yet
        // There is no runDue() in this test: the press itself must bring the ticks at 10 to 90
        // before the filter sees it.
        QTest::mousePress(&widget, Qt::LeftButton);
        QCOMPARE(ticksSeenAtPress, 9);
        QTest::mouseRelease(&widget, Qt::LeftButton);
    }

    void shutdownStopsEveryTickAndSwallowsInput() {
        ManualClock clock;
        TimerService service(clock, TimerService::Scheduling::Manual);
        Log log;
        Timer* timer = logged(service, "t", 10, log);
        auto* ender = new Timer(service, 35, &service);
        // Shutdown comes from inside a tick, while runDue() still has ticks up to 1000 to work
        // through; those must be dropped.
        QObject::connect(ender, &Timer::tick, [&] { service.shutdown(); });
        timer->start();
        ender->start();
        clock.set(1000);
        service.runDue();
        // Ticks at 10, 20, 30 ran; the end at 35 stopped everything after it.
        QCOMPARE(int(log.entries.size()), 3);
        // Starting a timer after shutdown must have no effect, even with the clock moved on.
        timer->start();
        clock.set(2000);
        service.runDue();
        QCOMPARE(int(log.entries.size()), 3);
        QWidget widget;
        bool pressed = false;
        struct Probe : QWidget {
            bool* flag = nullptr;
            void mousePressEvent(QMouseEvent*) override { *flag = true; }
        } target;
        target.flag = &pressed;
        QTest::mousePress(&target, Qt::LeftButton);
        // The flag is set only in the widget's own handler, so false means the press was never
        // delivered there.
        QVERIFY(!pressed);
    }
};

QTEST_MAIN(TimerServiceTest)
#include "test_timer_service.moc"
