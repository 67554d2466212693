// Tests of the stopwatch window: the shown time always equals the elapsed hundredths, stops and
// "X".
#include "test_game.h"

#include "app/controls.h"
#include "app/screen.h"
#include "timing/sure.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>

using namespace tik;

namespace {

// Elapsed time from "Tamam", in hundredths, as the stopwatch should show it.
qint64 hundredths(std::int64_t elapsedMs) {
    // Whole hundredths only, the rest is cut off: 999 ms gives 99 and 1001 ms gives 100.
    return elapsedMs / 10;
}

// Joins the five labels in reading order: hn5 has the minutes, hn1 and hn2 the seconds, hn3 and
// hn4 the hundredths.
QString digits(const Sure* sure) {
    return QStringLiteral("%1:%2%3:%4%5")
        .arg(sure->hn5()->text(), sure->hn1()->text(), sure->hn2()->text(), sure->hn3()->text(),
             sure->hn4()->text());
}

} // namespace

// Compares the stopwatch with the manual clock. The clock stands at 0 when startGame presses
// "tamam", and nothing moves it until a test does, so a clock reading is also the elapsed time.
// The tests read the shown digits, the score made from them and the state of the four timers, and
// use event filters where a stop or a repaint has to be caught on its way.
class SureTest : public QObject {
    Q_OBJECT

private slots:
    void startsAtZeroOwnedByTheClickTask() {
        TestGame t;
        t.startGame();
        auto* sure = t.game().screen<Sure>(QStringLiteral("sure"));
        QVERIFY(sure != nullptr);
        QCOMPARE(digits(sure), QStringLiteral("0:00:00"));
        QVERIFY(sure->isVisible());
        QCOMPARE(sure->owner(), t.game().find(QStringLiteral("tek")));
        // The window must lie directly on its owner, with no other layer between them.
        QCOMPARE(layerBeneath(sure), t.game().find(QStringLiteral("tek")));
        QCOMPARE(sure->geometry(), QRect(634, 0, 162, 54));
        QVERIFY(sure->timer(2)->isEnabled() && sure->timer(3)->isEnabled() &&
                sure->timer(4)->isEnabled());
        QVERIFY(!sure->timer(1)->isEnabled());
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
        // 754560 ms is 12 × 60000 plus 34560, so 12 minutes, 34 seconds and 56 hundredths.
        QTest::newRow("12 min 34.56 s") << 754560 << "12:34:56";
    }
    void digitsFollowTheClock() {
        QFETCH(int, elapsed);
        QFETCH(QString, shown);
        TestGame t;
        t.startGame();
        // One single jump, so the digits have to catch up with the clock however many ticks were
        // missed.
        t.advance(elapsed);
        QCOMPARE(digits(t.game().screen<Sure>(QStringLiteral("sure"))), shown);
    }

    // Over ten minutes, in 10 ms steps, the five digits always add up to the elapsed hundredths.
    void scoreEqualsElapsedHundredthsAtEveryStep() {
        TestGame t;
        t.startGame();
        auto* sure = t.game().screen<Sure>(QStringLiteral("sure"));
        // 60000 steps, which take every digit through its wraps, up to ten full minutes.
        for (std::int64_t elapsed = 10; elapsed <= 600000; elapsed += 10) {
            t.advance(10);
            if (sure->shownScore() != hundredths(elapsed)) {
                QFAIL(qPrintable(QStringLiteral("at %1 ms the stopwatch shows %2")
                                     .arg(elapsed)
                                     .arg(digits(sure))));
            }
        }
    }

    // A stop delivered as an input event on, just before or just after a wrap of the seconds
    // freezes exactly the elapsed hundredths: the carry can never be left behind.
    void stopAroundAWrapKeepsTheExactTime_data() {
        QTest::addColumn<int>("stopAt");
        for (int wrap : {1000, 10000, 20000, 50000, 60000, 70000, 590000, 600000}) {
            // Eight wraps with five offsets give 40 rows. Around 1000 ms the stops fall at 990,
            // 999, 1000, 1001 and 1010 ms.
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
        auto* sure = t.game().screen<Sure>(QStringLiteral("sure"));
        // The player's stop arrives as a mouse event while ticks are overdue.
        QWidget stopButton;
        stopButton.resize(20, 20);
        struct StopProbe : QObject {
            Sure* sure = nullptr;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::MouseButtonPress) {
                    sure->stopCounting();
                }
                // The probe only watches; the button still gets its event.
                return false;
            }
        } probe;
        probe.sure = sure;
        stopButton.installEventFilter(&probe);
        // Sets the clock without running the timers, which advance would do. The ticks are
        // therefore still overdue when the press arrives, and the stop itself has to bring the
        // digits up to date.
        t.clock().set(stopAt);
        QTest::mousePress(&stopButton, Qt::LeftButton);
        QTest::mouseRelease(&stopButton, Qt::LeftButton);
        QCOMPARE(sure->shownScore(), hundredths(stopAt));
        for (int n = 1; n <= 4; ++n) {
            QVERIFY(!sure->timer(n)->isEnabled());
        }
        // Ticks left over from before the stop would show up here and change the frozen score.
        t.advance(5000);
        QCOMPARE(sure->shownScore(), hundredths(stopAt));
    }

    void minutesGrowPastTwoDigits() {
        TestGame t;
        t.startGame();
        auto* sure = t.game().screen<Sure>(QStringLiteral("sure"));
        // 100 minutes and 1230 ms. The minutes stand in a single label, so a third digit needs no
        // new one.
        t.advance(100 * 60000 + 1230);
        QCOMPARE(digits(sure), QStringLiteral("100:01:23"));
        // Right-aligned, so that further digits grow to the left, away from the seconds.
        QCOMPARE(sure->hn5()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    }

    // The window is drawn at most once per 40 ms frame, and the frozen time is always drawn.
    void drawsAtMostOneFramePer40msAndAlwaysTheLastDigits() {
        TestGame t;
        t.startGame();
        auto* sure = t.game().screen<Sure>(QStringLiteral("sure"));
        struct PaintProbe : QObject {
            Label* label = nullptr;
            int paints = 0;
            QString lastPainted;
            // Watches the label of the last digit, which changes every 10 ms and so would be drawn
            // most often. The text is noted as each paint event arrives.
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
        // Lets the first drawing of the window happen before the count is set to zero, so that
        // only the repaints of the running stopwatch are counted.
        QCoreApplication::processEvents();
        probe.paints = 0;
        for (int step = 0; step < 100; ++step) {
            t.advance(10);
            QCoreApplication::processEvents();
        }
        // 100 steps of 10 ms make 1000 ms, or 25 frames of 40 ms. The range leaves one frame above
        // that and a few below.
        QVERIFY2(probe.paints >= 20 && probe.paints <= 26,
                 qPrintable(QString::number(probe.paints)));
        // Leaves the 10 ms grid, so that the stop does not coincide with one of the steps.
        t.advance(3);
        sure->stopCounting();
        const QString frozen = sure->hn4()->text();
        // Another 100 ms, more than two frames, in which a drawing held back by the frame limit
        // must still take place.
        for (int step = 0; step < 10; ++step) {
            t.advance(10);
            QCoreApplication::processEvents();
        }
        QCOMPARE(probe.lastPainted, frozen);
    }

    void xEndsTheProgramAndNoTickRunsAfter() {
        TestGame t;
        t.startGame();
        auto* sure = t.game().screen<Sure>(QStringLiteral("sure"));
        t.advance(1230);
        clickOn(sure->findChild<QAbstractButton*>(QStringLiteral("cik")));
        QCOMPARE(t.quitCalls(), 1);
        QVERIFY(!sure->isVisible());
        QVERIFY(!t.game().find(QStringLiteral("tek"))->isVisible());
        // Five seconds in which a timer still running would move the digits on; they must stay at
        // the 1230 ms of the click.
        t.advance(5000);
        QCOMPARE(digits(sure), QStringLiteral("0:01:23"));
    }
};

QTEST_MAIN(SureTest)
#include "test_sure.moc"
