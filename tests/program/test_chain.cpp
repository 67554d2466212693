// Tests of the screen chain: each screen built once, opened in front, and the exits.
#include "test_game.h"

#include "app/controls.h"
#include "app/screen.h"
#include "program/screens.h"
#include "screens/number_order.h"
#include "screens/sure.h"

#include <QDir>
#include <QScreen>
#include <QTest>

using namespace tik;

class ChainTest : public QObject {
    Q_OBJECT

private slots:
    void startShowsOnlyTheEntryScreenAndRunsNoTimer() {
        TestGame t;
        t.game().chain().start();
        QVERIFY(t.game().chain().find(QStringLiteral("giris"))->isVisible());
        QCOMPARE(t.timers().nextDue(), std::int64_t(-1));
        for (const char* name : {"tek", "cift", "sagsol", "surukle", "bitis", "eniyiler", "sure"}) {
            QVERIFY(t.game().chain().find(QString::fromLatin1(name)) == nullptr);
        }
        QVERIFY(QDir(t.folder()).entryList(QDir::Files).isEmpty());
    }

    void everyScreenIsBuiltOnceAndTheOpenerStaysBeneath() {
        TestGame t;
        t.startGame();
        Screen* tek = t.game().chain().find(QStringLiteral("tek"));
        QCOMPARE(t.game().chain().load(QStringLiteral("tek")), tek);
        QCOMPARE(t.game().chain().open(QStringLiteral("tek")), tek);
        QCOMPARE(t.game().chain().buildCount(QStringLiteral("tek")), 1);
        QCOMPARE(t.game().chain().buildCount(QStringLiteral("sure")), 1);
        QVERIFY(t.game().chain().find(QStringLiteral("giris"))->isVisible());
        QVERIFY(tek->isVisible());
        // A layer of the one window, covering it whole, above the entry screen.
        QCOMPARE(tek->window(), static_cast<QWidget*>(&t.game().shell().stage()));
        QCOMPARE(tek->geometry(), t.game().shell().stage().rect());
        QCOMPARE(layerBeneath(t.game().chain().find(QStringLiteral("sure"))), tek);
        QCOMPARE(layerBeneath(tek), t.game().chain().find(QStringLiteral("giris")));
    }

    // "Done" from a screen opens the row after it in the game's table; the stopwatch rides above
    // each timed task in that task's colour, and nothing follows the best list.
    void nextFollowsTheTable() {
        TestGame t;
        t.startGame();
        const QStringList chain = chainScreens();
        QCOMPARE(chain,
                 QStringList({"giris", "tek", "cift", "sagsol", "surukle", "bitis", "eniyiler"}));
        auto* sure = t.game().chain().screen<Sure>(QStringLiteral("sure"));
        t.game().chain().stopTime(
            t.clock().nowMs()); // as the last task would, before the result screen
        // Up to the result screen, which goes on to the best list by itself.
        for (qsizetype i = 1; i + 2 < chain.size(); ++i) {
            Screen* from = t.game().chain().find(chain[i]);
            Screen* opened = t.game().chain().next(from);
            QCOMPARE(opened, t.game().chain().find(chain[i + 1]));
            QCOMPARE(t.front(), opened);
            const ScreenRow* row = t.game().chain().rowOf(chain[i + 1]);
            QVERIFY(row != nullptr);
            if (row->isTask()) {
                QCOMPARE(sure->owner(), opened);
                QCOMPARE(sure->backgroundColour(), opened->backgroundColour());
            }
        }
        t.advance(4000);
        Screen* eniyiler = t.game().chain().find(QStringLiteral("eniyiler"));
        QCOMPARE(t.front(), eniyiler);
        QVERIFY(t.game().chain().next(eniyiler) == nullptr);
        for (const QString& name : screenNames()) {
            QCOMPARE(t.game().chain().buildCount(name), 1);
        }
    }

    void theWindowManagersCloseIsRefused() {
        TestGame t;
        t.startGame();
        for (const char* name : {"giris", "tek", "sure"}) {
            Screen* screen = t.game().chain().find(QString::fromLatin1(name));
            QVERIFY(!screen->close());
            QVERIFY(screen->isVisible());
        }
        QVERIFY(!t.ended());
    }

    void anExitEndsEverythingAtOnce() {
        TestGame t;
        t.startGame();
        auto* tek = t.game().chain().screen<NumberOrder>(QStringLiteral("tek"));
        clickOn(tek->sayim(5)); // a warning starts counting
        t.game().shell().endProgram();
        t.game().shell().endProgram();
        QCOMPARE(t.quitCalls(), 1);
        t.advance(10000);
        QVERIFY(!tek->uyari()->isVisible());
        QCOMPARE(tek->ticks(), 0);
        // Nothing opens any more.
        QVERIFY(t.game().chain().open(QStringLiteral("cift")) == nullptr);
        QVERIFY(QDir(t.folder()).entryList(QDir::Files).isEmpty());
    }
};

QTEST_MAIN(ChainTest)
#include "test_chain.moc"
