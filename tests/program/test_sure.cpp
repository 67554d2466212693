// Tests of the stopwatch window: the shown time always equals the elapsed hundredths, stops and
// "X".
#include "test_game.h"

#include "app/controls.h"
#include "app/screen.h"
#include "screens/sure.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>

using namespace tik;

namespace {

// Elapsed time from "Tamam", in hundredths, as the stopwatch should show it.
qint64 hundredths(std::int64_t elapsedMs) {
    return elapsedMs / 10;
}

QString digits(const Sure* sure) {
    return QStringLiteral("%1:%2%3:%4%5")
        .arg(sure->hn5()->text(), sure->hn1()->text(), sure->hn2()->text(), sure->hn3()->text(),
             sure->hn4()->text());
}

} // namespace

class SureTest : public QObject {
    Q_OBJECT

private slots:
    void startsAtZeroOwnedByTheClickTask() {
        TestGame t;
        t.startGame();
        auto* sure = t.game().chain().screen<Sure>(QStringLiteral("sure"));
        QVERIFY(sure != nullptr);
        QCOMPARE(digits(sure), QStringLiteral("0:00:00"));
        QVERIFY(sure->isVisible());
        QCOMPARE(sure->owner(), t.game().chain().find(QStringLiteral("tek")));
        QCOMPARE(layerBeneath(sure), t.game().chain().find(QStringLiteral("tek")));
        QCOMPARE(sure->geometry(), QRect(634, 0, 162, 54));
        QVERIFY(sure->isCounting());
    }

    // The time it takes to build the first task screen is the pupil's time too: the count
    // starts at "Tamam", like the stop at the last drop.
    void countsFromTamamNotFromTheBuiltScreen() {
        TestGame t;
        t.beforeBuild = [&t](const QString& name) {
            if (name == QLatin1String("tek")) {
                t.clock().set(t.clock().nowMs() + 150);
            }
        };
        t.startGame();
        auto* sure = t.game().chain().screen<Sure>(QStringLiteral("sure"));
        t.advance(1000);
        QCOMPARE(sure->elapsedHundredths(), 115);
        QCOMPARE(digits(sure), QStringLiteral("0:01:15"));
    }

    void digitsFollowTheClock_data() {
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("10 ms") << 10 << "0:00:01";
        QTest::newRow("100 ms") << 100 << "0:00:10";
        QTest::newRow("1 s") << 1000 << "0:01:00";
        QTest::newRow("9.99 s") << 9990 << "0:09:99";
        QTest::newRow("10 s") << 10000 << "0:10:00";
        QTest::newRow("59.99 s") << 59990 << "0:59:99";
        QTest::newRow("60 s") << 60000 << "1:00:00";
        QTest::newRow("12 min 34.56 s") << 754560 << "12:34:56";
    }
    void digitsFollowTheClock() {
        QFETCH(int, elapsed);
        QFETCH(QString, shown);
        TestGame t;
        t.startGame();
        t.advance(elapsed);
        QCOMPARE(digits(t.game().chain().screen<Sure>(QStringLiteral("sure"))), shown);
    }

    // Over ten minutes, in 10 ms steps (and across a stall: one jump of the clock), every digit
    // and the Score read from the labels are exactly those of the elapsed hundredths.
    void digitsAndScoreExactAtEveryStep_data() {
        QTest::addColumn<int>("offset");  // ms from "Tamam" to the first step
        QTest::addColumn<int>("stallAt"); // ms at which the clock jumps, or -1
        QTest::addColumn<int>("stallMs");
        QTest::newRow("on the hundredths") << 0 << -1 << 0;
        QTest::newRow("7 ms off the hundredths") << 7 << -1 << 0;
        QTest::newRow("a 300 ms stall at 59.9 s") << 3 << 59900 << 300;
        QTest::newRow("a 61 s stall at 4 min") << 0 << 240000 << 61000;
    }
    void digitsAndScoreExactAtEveryStep() {
        QFETCH(int, offset);
        QFETCH(int, stallAt);
        QFETCH(int, stallMs);
        TestGame t;
        const std::int64_t start = t.clock().nowMs();
        t.startGame();
        auto* sure = t.game().chain().screen<Sure>(QStringLiteral("sure"));
        t.advance(offset);
        for (std::int64_t step = 10; step <= 600000; step += 10) {
            t.advance(step == stallAt ? 10 + stallMs : 10);
            const std::int64_t elapsed = t.clock().nowMs() - start;
            const qint64 h = hundredths(elapsed);
            const QString expected = TimeDigits::fromHundredths(h).text();
            if (digits(sure) != expected || sure->elapsedHundredths() != h) {
                QFAIL(qPrintable(QStringLiteral("at %1 ms the stopwatch shows %2, Score %3")
                                     .arg(elapsed)
                                     .arg(digits(sure))
                                     .arg(sure->elapsedHundredths())));
            }
        }
    }

    // A stop delivered as an input event on, just before or just after a wrap of the seconds,
    // with the clock moved on and nothing run since, freezes exactly the elapsed hundredths.
    void stopAroundAWrapKeepsTheExactTime_data() {
        QTest::addColumn<int>("stopAt");
        for (int wrap : {1000, 10000, 20000, 50000, 60000, 70000, 590000, 600000}) {
            for (int offset : {-10, -1, 0, 1, 10}) {
                const int at = wrap + offset;
                QTest::addRow("%d ms", at) << at;
            }
        }
    }
    void stopAroundAWrapKeepsTheExactTime() {
        QFETCH(int, stopAt);
        TestGame t;
        t.startGame();
        auto* sure = t.game().chain().screen<Sure>(QStringLiteral("sure"));
        // The player's stop arrives as a mouse event while frames are overdue.
        QWidget stopButton;
        stopButton.resize(20, 20);
        struct StopProbe : QObject {
            Chain* chain = nullptr;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::MouseButtonPress) {
                    // As the last task does: the input's instant, handed to the game.
                    chain->stopTime(chain->inputInstant());
                }
                return false;
            }
        } probe;
        probe.chain = &t.game().chain();
        stopButton.installEventFilter(&probe);
        t.clock().set(stopAt);
        QTest::mousePress(&stopButton, Qt::LeftButton);
        QTest::mouseRelease(&stopButton, Qt::LeftButton);
        QCOMPARE(t.game().chain().run().time, hundredths(stopAt));
        QVERIFY(!sure->isCounting());
        t.advance(5000);
        QCOMPARE(t.game().chain().run().time, hundredths(stopAt));
    }

    void minutesGrowPastTwoDigits() {
        TestGame t;
        t.startGame();
        auto* sure = t.game().chain().screen<Sure>(QStringLiteral("sure"));
        t.advance(100 * 60000 + 1230);
        QCOMPARE(digits(sure), QStringLiteral("100:01:23"));
        QCOMPARE(sure->hn5()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    }

    // The window is drawn at most once a frame (40 ms or more), and the frozen time is always
    // drawn.
    void drawsAtMostOneFramePer40msAndAlwaysTheLastDigits() {
        TestGame t;
        t.startGame();
        auto* sure = t.game().chain().screen<Sure>(QStringLiteral("sure"));
        struct PaintProbe : QObject {
            Label* label = nullptr;
            int paints = 0;
            QString lastPainted;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint) {
                    ++paints;
                    lastPainted = label->text();
                }
                return false;
            }
        } probe;
        probe.label = sure->hn4();
        sure->hn4()->installEventFilter(&probe);
        QCoreApplication::processEvents();
        probe.paints = 0;
        for (int step = 0; step < 100; ++step) {
            t.advance(10);
            QCoreApplication::processEvents();
        }
        // One second: one picture a frame, and never more.
        constexpr int frames = 1000 / Sure::kFrameMs;
        QVERIFY2(probe.paints >= frames - 2 && probe.paints <= frames + 1,
                 qPrintable(QString::number(probe.paints)));
        t.advance(3);
        t.game().chain().stopTime(t.clock().nowMs());
        const QString frozen = sure->hn4()->text();
        for (int step = 0; step < 10; ++step) {
            t.advance(10);
            QCoreApplication::processEvents();
        }
        QCOMPARE(probe.lastPainted, frozen);

        // Stopped, it is not drawn again and wakes nobody: no timer of its own runs.
        probe.paints = 0;
        QCOMPARE(t.timers().nextDue(), std::int64_t(-1));
        for (int step = 0; step < 100; ++step) {
            t.advance(10);
            QCoreApplication::processEvents();
        }
        QCOMPARE(probe.paints, 0);
    }

    // Hidden (covered, or the program ended), it is not brought up to date on frames.
    void hiddenIsNotRedrawnOnFrames() {
        TestGame t;
        t.startGame();
        auto* sure = t.game().chain().screen<Sure>(QStringLiteral("sure"));
        sure->hide();
        const QString before = sure->findChild<Label*>(QStringLiteral("hn3"))->text();
        t.advance(1000);
        QCOMPARE(sure->findChild<Label*>(QStringLiteral("hn3"))->text(), before);
        QCOMPARE(sure->hn2()->text(), QStringLiteral("1")); // read, it still holds the time
    }

    void xEndsTheProgramAndNoTickRunsAfter() {
        TestGame t;
        t.startGame();
        auto* sure = t.game().chain().screen<Sure>(QStringLiteral("sure"));
        t.advance(1230);
        clickOn(sure->findChild<QAbstractButton*>(QStringLiteral("cik")));
        QCOMPARE(t.quitCalls(), 1);
        QVERIFY(!sure->isVisible());
        QVERIFY(!t.game().chain().find(QStringLiteral("tek"))->isVisible());
        t.advance(5000);
        QCOMPARE(digits(sure), QStringLiteral("0:01:23"));
    }
};

QTEST_MAIN(SureTest)
#include "test_sure.moc"
