// Tests of the timer service: exact due times, no dropped ticks (also across a re-arm), ordering,
// the end.
#include "manual_clock.h"
#include "timing/timer_service.h"

#include <QTest>
#include <QWidget>

using namespace tik;

class TimerServiceTest : public QObject {
    Q_OBJECT

private:
    struct Log {
        std::vector<std::pair<QString, std::int64_t>> entries;
    };

    static Timer* logged(TimerService& service, const QString& name, int interval, Log& log) {
        auto* timer = new Timer(service, interval, &service);
        QObject::connect(timer, &Timer::tick,
                         [&service, &log, name] { log.entries.emplace_back(name, service.now()); });
        return timer;
    }

    // Moves the clock a millisecond at a time to `until`, running due ticks at every step, so
    // each tick runs (and logs the clock) exactly at its due time.
    static void stepTo(ManualClock& clock, TimerService& service, std::int64_t until) {
        while (clock.nowMs() < until) {
            clock.set(clock.nowMs() + 1);
            service.runDue();
        }
    }

private slots:
    void ticksFallDueAtArmTimePlusMultiples_data() {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("armAt");
        QTest::addColumn<int>("runUntil");
        QTest::addColumn<int>("expectedTicks");
        QTest::newRow("10 ms, one second") << 10 << 0 << 1000 << 100;
        QTest::newRow("10 ms, just before the 100th") << 10 << 0 << 999 << 99;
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
        // One big jump: every overdue tick still runs.
        clock.set(runUntil);
        service.runDue();
        QCOMPARE(int(log.entries.size()), expectedTicks);

        // Run on time, each tick runs at its own due time: arm time + k × interval, no drift.
        ManualClock steppedClock;
        TimerService stepped(steppedClock, TimerService::Scheduling::Manual);
        Log steppedLog;
        Timer* steppedTimer = logged(stepped, "t", interval, steppedLog);
        steppedClock.set(armAt);
        steppedTimer->start();
        stepTo(steppedClock, stepped, runUntil);
        QCOMPARE(int(steppedLog.entries.size()), expectedTicks);
        for (int k = 0; k < expectedTicks; ++k) {
            QCOMPARE(steppedLog.entries[k].second, std::int64_t(armAt + (k + 1) * interval));
        }
    }

    // Overdue ticks of several timers run in order of due time; ties in the order the timers
    // were made.
    void overdueTicksRunInDueOrder() {
        ManualClock clock;
        TimerService service(clock, TimerService::Scheduling::Manual);
        Log log;
        Timer* late = logged(service, "late", 300, log);
        Timer* early = logged(service, "early", 100, log);
        early->start();
        late->start();
        clock.set(600);
        service.runDue();
        const QStringList expected = {"early", "early", "late", "early",
                                      "early", "early", "late", "early"};
        QStringList order;
        for (const auto& entry : log.entries) {
            order << entry.first;
        }
        QCOMPARE(order, expected);
    }

    // A timer started inside a tick that ran late counts from when the tick ran.
    void timerStartedInALateTickCountsFromThen() {
        ManualClock clock;
        TimerService service(clock, TimerService::Scheduling::Manual);
        Log log;
        Timer* second = logged(service, "second", 1000, log);
        auto* first = new Timer(service, 250, &service);
        QObject::connect(first, &Timer::tick, [&] {
            first->stop();
            second->start();
        });
        first->start();
        clock.set(5000); // the first tick, due at 250, runs at 5000
        service.runDue();
        QVERIFY(log.entries.empty());
        QCOMPARE(service.nextDue(), std::int64_t(6000));
        stepTo(clock, service, 8000);
        QCOMPARE(int(log.entries.size()), 3);
        QCOMPARE(log.entries.front().second, std::int64_t(6000));
        QCOMPARE(log.entries.back().second, std::int64_t(8000));
    }

    void enablingARunningTimerChangesNothing() {
        ManualClock clock;
        TimerService service(clock, TimerService::Scheduling::Manual);
        Log log;
        Timer* timer = logged(service, "t", 500, log);
        timer->start();
        clock.set(400);
        service.runDue();
        timer->start();
        timer->setEnabled(true);
        clock.set(500);
        service.runDue();
        QCOMPARE(int(log.entries.size()), 1);
        QCOMPARE(log.entries[0].second, std::int64_t(500));
    }

    // The clock ran past three ticks of 250 ms before a new interval came: those three still run,
    // in order, before the first tick of the new interval, due one new interval from now.
    void newIntervalKeepsTheTicksAlreadyDue() {
        ManualClock clock;
        TimerService service(clock, TimerService::Scheduling::Manual);
        Log log;
        Timer* timer = logged(service, "t", 250, log);
        auto* other = new Timer(service, 600, &service);
        std::vector<int> ticksSeenByOther;
        QObject::connect(other, &Timer::tick,
                         [&] { ticksSeenByOther.push_back(int(log.entries.size())); });
        timer->start();
        other->start();
        clock.set(800); // due: t at 250, 500, 750; other at 600
        timer->setInterval(500);
        QCOMPARE(timer->interval(), 500);
        QCOMPARE(service.nextDue(), std::int64_t(250));
        service.runDue();
        QCOMPARE(int(log.entries.size()), 3);
        QCOMPARE(ticksSeenByOther, std::vector<int>{2}); // between the ticks at 500 and 750
        stepTo(clock, service, 1299);
        QCOMPARE(int(log.entries.size()), 3);
        stepTo(clock, service, 1300);
        QCOMPARE(int(log.entries.size()), 4);
        QCOMPARE(log.entries.back().second, std::int64_t(1300));
    }

    void newIntervalReArmsFromNowAndDisablingStopsAtOnce() {
        ManualClock clock;
        TimerService service(clock, TimerService::Scheduling::Manual);
        Log log;
        Timer* timer = logged(service, "t", 250, log);
        timer->start();
        clock.set(300);
        service.runDue(); // tick at 250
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

    // An input event is handled at once, with the clock as it stands: no overdue tick runs
    // before it (the handler's own reading of the clock is the instant it came in).
    void inputIsHandledBeforeOverdueTicks() {
        ManualClock clock;
        TimerService service(clock, TimerService::Scheduling::Manual);
        Log log;
        Timer* timer = logged(service, "t", 10, log);
        timer->start();
        QWidget widget;
        widget.resize(50, 50);
        int ticksSeenAtPress = -1;
        std::int64_t nowAtPress = -1;
        struct PressProbe : QObject {
            std::function<void()> onPress;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::MouseButtonPress) {
                    onPress();
                }
                return false;
            }
        } probe;
        probe.onPress = [&] {
            ticksSeenAtPress = int(log.entries.size());
            nowAtPress = service.now();
        };
        widget.installEventFilter(&probe);
        clock.set(95); // nine ticks overdue, nobody ran them yet
        QTest::mousePress(&widget, Qt::LeftButton);
        QCOMPARE(ticksSeenAtPress, 0);
        QCOMPARE(nowAtPress, std::int64_t(95));
        QTest::mouseRelease(&widget, Qt::LeftButton);
        service.runDue();
        QCOMPARE(int(log.entries.size()), 9);
    }

    void shutdownStopsEveryTickAndSwallowsInput() {
        ManualClock clock;
        TimerService service(clock, TimerService::Scheduling::Manual);
        Log log;
        Timer* timer = logged(service, "t", 10, log);
        auto* ender = new Timer(service, 35, &service);
        QObject::connect(ender, &Timer::tick, [&] { service.shutdown(); });
        timer->start();
        ender->start();
        clock.set(1000);
        service.runDue();
        // Ticks at 10, 20, 30 ran; the end at 35 stopped everything after it.
        QCOMPARE(int(log.entries.size()), 3);
        QCOMPARE(service.now(), std::int64_t(1000)); // time stands still from the end on
        timer->start();
        clock.set(2000);
        service.runDue();
        QCOMPARE(int(log.entries.size()), 3);
        QCOMPARE(service.now(), std::int64_t(1000));
        QWidget widget;
        bool pressed = false;
        struct Probe : QWidget {
            bool* flag = nullptr;
            void mousePressEvent(QMouseEvent*) override { *flag = true; }
        } target;
        target.flag = &pressed;
        QTest::mousePress(&target, Qt::LeftButton);
        QVERIFY(!pressed);
    }
};

QTEST_MAIN(TimerServiceTest)
#include "test_timer_service.moc"
