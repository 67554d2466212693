// Tests of the click and double-click tasks: order check, feedback timing, stacking, next screen.
#include "test_game.h"

#include "app/controls.h"
#include "app/screen.h"
#include "screens/number_order.h"
#include "screens/sure.h"

#include <QFontMetrics>
#include <QTest>

using namespace tik;

namespace {

// Looks a chain screen up by name as a NumberOrder. Both "tek" and "cift" are of that type, so one
// set of checks can serve the two tasks.
NumberOrder* task(TestGame& t, const QString& name) {
    return t.game().chain().screen<NumberOrder>(name);
}

// Reaches the double-click task the way a player does: nine clicks, then six feedback ticks.
NumberOrder* reachDoubleClickTask(TestGame& t) {
    // The game must be started before "tek" is looked up.
    t.startGame();
    NumberOrder* tek = task(t, QStringLiteral("tek"));
    for (int i = 0; i < 9; ++i) {
        clickOn(tek->sayim(i));
    }
    // The ninth right click starts the feedback ticks, one every 500 ms, and the sixth (6 × 500 =
    // 3000 ms) opens "cift". Looking "cift" up any earlier would find no screen.
    t.advance(3000);
    return task(t, QStringLiteral("cift"));
}

// Makes the gesture that the screen's variant counts as a hit, so a data row can name just the
// tile index. The hit may be right or wrong: only the tile whose index equals expected() is the
// right one.
void hit(NumberOrder* screen, int index) {
    if (screen->variant() == NumberOrder::Variant::Click) {
        clickOn(screen->sayim(index));
    } else {
        doubleClickOn(screen->sayim(index));
    }
}

// The control a real pointer reaches at a design point, and a click or double-click there.
QWidget* widgetAtTwips(Screen* screen, int x, int y) {
    // The design's px() turns twips into pixels, and the origin is added because childAt() takes a
    // position within the whole screen widget.
    const Geometry& g = screen->design();
    // childAt() passes over hidden children and returns null where no child lies, never the screen
    // itself. The fallback below therefore stands for a click on the bare background.
    QWidget* w = screen->childAt(QPoint(g.px(x), g.px(y)) + g.origin);
    return w == nullptr ? screen : w;
}

} // namespace

// Every test builds its own TestGame, so no clicks, ticks or screens carry over between tests or
// data rows. A slot ending in _data fills the rows for the slot of the same name, which Qt Test
// then runs once per row.
class NumberOrderTest : public QObject {
    Q_OBJECT

private slots:
    void tilesShowTheirDigitsAtTheirPlaces_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("index");
        // The tile's top left corner in pixels; its size is the same in every row and is checked
        // in the test itself.
        QTest::addColumn<QPoint>("pixels");
        QTest::newRow("tek 1") << "tek" << 0 << QPoint(687, 447);
        QTest::newRow("tek 9") << "tek" << 8 << QPoint(57, 405);
        QTest::newRow("cift 1") << "cift" << 0 << QPoint(96, 441);
        QTest::newRow("cift 8") << "cift" << 7 << QPoint(690, 90);
    }
    void tilesShowTheirDigitsAtTheirPlaces() {
        QFETCH(QString, screen);
        QFETCH(int, index);
        QFETCH(QPoint, pixels);
        TestGame t;
        // The comma expression starts the game first and then yields the "tek" screen. For "cift"
        // the helper plays through "tek", so the screen is reached with its own count still at 0.
        NumberOrder* s = screen == QLatin1String("tek")
                             ? (t.startGame(), task(t, QStringLiteral("tek")))
                             : reachDoubleClickTask(t);
        Image* tile = s->sayim(index);
        QCOMPARE(tile->objectName(), QStringLiteral("sayim(%1)").arg(index));
        QCOMPARE(tile->geometry(), QRect(pixels, QSize(62, 105)));
        // Indexes start at 0 and digits at 1: sayim(0) shows 1 and sayim(8) shows 9.
        QCOMPARE(tile->picture(), Picture::tile(TileSet::YellowGround, index + 1));
        // The warning text is in place from the start, while the label stays hidden until a tick
        // shows it.
        QCOMPARE(s->uyari()->text(), NumberOrder::kWarning);
        QVERIFY(!s->uyari()->isVisible());
        // The instruction is one whole line, whatever font stands in for Arial.
        auto* label1 = s->findChild<Label*>(QStringLiteral("Label1"));
        QVERIFY(QFontMetrics(label1->font()).horizontalAdvance(label1->text()) <= label1->width());
        // The line has to fit at a readable size; shrinking the font below 33 pixels to make it
        // fit fails here.
        QVERIFY(label1->font().pixelSize() >= 33);
    }

    // Hits at given times (ms from the start of the task), then the state at a given time.
    void kontrolAndFeedbackTiming_data() {
        QTest::addColumn<QString>("screen");
        // A QPoint serves as a plain pair here: x is the tile index, y the time. Times must not
        // decrease along the list, since the test advances by the difference between neighbours.
        QTest::addColumn<QList<QPoint>>("hits"); // (index, at ms)
        QTest::addColumn<int>("checkAt");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("warningShown");
        QTest::addColumn<QString>("warningText");
        for (const char* s : {"tek", "cift"}) {
            const QString screen = QString::fromLatin1(s);
            // Three right hits move expected() to 3 and start no feedback, so nothing shows at
            // 1000 ms.
            QTest::addRow("%s in order", s) << screen << QList<QPoint>{{0, 0}, {1, 100}, {2, 200}}
                                            << 1000 << 3 << false << NumberOrder::kWarning;
            // This row and the next three pin both edges of the warning: it appears at the first
            // tick (500 ms) and goes at the sixth (3000 ms).
            QTest::addRow("%s wrong, 499 ms", s)
                << screen << QList<QPoint>{{4, 0}} << 499 << 0 << false << NumberOrder::kWarning;
            QTest::addRow("%s wrong, 500 ms", s)
                << screen << QList<QPoint>{{4, 0}} << 500 << 0 << true << NumberOrder::kWarning;
            QTest::addRow("%s wrong, 2999 ms", s)
                << screen << QList<QPoint>{{4, 0}} << 2999 << 0 << true << NumberOrder::kWarning;
            QTest::addRow("%s wrong, 3000 ms", s)
                << screen << QList<QPoint>{{4, 0}} << 3000 << 0 << false << NumberOrder::kWarning;
            // The right hit at 1000 ms counts although the warning is up, and it does not take the
            // warning away.
            QTest::addRow("%s right hit during warning", s)
                << screen << QList<QPoint>{{4, 0}, {0, 1000}} << 2000 << 1 << true
                << NumberOrder::kWarning;
            // The count runs on from the first wrong hit. If the hit at 2000 ms restarted it, the
            // warning would still be up at 3000 ms.
            QTest::addRow("%s second wrong hit does not reset", s)
                << screen << QList<QPoint>{{4, 0}, {5, 2000}} << 3000 << 0 << false
                << NumberOrder::kWarning;
        }
    }
    void kontrolAndFeedbackTiming() {
        QFETCH(QString, screen);
        QFETCH(QList<QPoint>, hits);
        QFETCH(int, checkAt);
        QFETCH(int, expected);
        QFETCH(bool, warningShown);
        QFETCH(QString, warningText);
        TestGame t;
        NumberOrder* s = screen == QLatin1String("tek")
                             ? (t.startGame(), task(t, QStringLiteral("tek")))
                             : reachDoubleClickTask(t);
        std::int64_t now = 0;
        for (const QPoint& h : hits) {
            // Only the time since the previous hit is added. Hits at 0 and 2000 with a check at
            // 3000 advance by 0, 2000 and then 1000.
            t.advance(h.y() - now);
            now = h.y();
            hit(s, h.x());
        }
        t.advance(checkAt - now);
        QCOMPARE(s->expected(), expected);
        QCOMPARE(s->uyari()->isVisible(), warningShown);
        QCOMPARE(s->uyari()->text(), warningText);
        for (int i = 0; i < 9; ++i) {
            // Tiles vanish strictly in order: with expected() at 3, tiles 0 to 2 are hidden and 3
            // to 8 visible. A tile hit out of turn must stay visible.
            QCOMPARE(s->sayim(i)->isVisible(), i >= expected);
        }
    }

    void ninthHitWithTimerStoppedOpensTheNextScreenAfter3000ms_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("next");
        QTest::newRow("tek") << "tek"
                             << "cift";
        QTest::newRow("cift") << "cift"
                              << "sagsol";
    }
    void ninthHitWithTimerStoppedOpensTheNextScreenAfter3000ms() {
        QFETCH(QString, screen);
        QFETCH(QString, next);
        TestGame t;
        NumberOrder* s = screen == QLatin1String("tek")
                             ? (t.startGame(), task(t, QStringLiteral("tek")))
                             : reachDoubleClickTask(t);
        for (int i = 0; i < 9; ++i) {
            hit(s, i);
        }
        // The ninth hit sets done() and the text at once, but the label waits for the first tick
        // because no warning was showing.
        QVERIFY(s->done());
        QCOMPARE(s->uyari()->text(), NumberOrder::kWellDone);
        QVERIFY(!s->uyari()->isVisible());
        t.advance(500);
        QVERIFY(s->uyari()->isVisible());
        // 500 + 2499 = 2999 ms, one short of the sixth tick, so the next screen must not exist
        // yet.
        t.advance(2499);
        QVERIFY(t.game().chain().find(next) == nullptr);
        t.advance(1);
        QVERIFY(t.game().chain().find(next) != nullptr);
        QVERIFY(t.game().chain().find(next)->isVisible());
        QVERIFY(!s->uyari()->isVisible());
        QVERIFY(!s->timer1()->isEnabled());
        // The stopwatch rides above the new task screen.
        Screen* sure = t.game().chain().find(QStringLiteral("sure"));
        // The stopwatch screen is handed over to the new task rather than built anew, as its build
        // count of 1 below confirms.
        QCOMPARE(sure->owner(), t.game().chain().find(next));
        QCOMPARE(layerBeneath(sure), t.game().chain().find(next));
        QVERIFY(sure->isVisible());
        // Long enough for forty more ticks: a timer left running would open the next screen again
        // and raise its build count.
        t.advance(20000);
        QCOMPARE(t.game().chain().buildCount(next), 1);
        QCOMPARE(t.game().chain().buildCount(QStringLiteral("sure")), 1);
    }

    void ninthHitDuringWarningChangesTheTextAtOnceAndOpensAtTheSixthTick() {
        TestGame t;
        t.startGame();
        NumberOrder* tek = task(t, QStringLiteral("tek"));
        for (int i = 0; i < 7; ++i) {
            clickOn(tek->sayim(i));
        }
        clickOn(tek->sayim(8)); // out of order: the warning count starts
        t.advance(1000);
        QVERIFY(tek->uyari()->isVisible());
        clickOn(tek->sayim(7));
        clickOn(tek->sayim(8));
        QCOMPARE(tek->uyari()->text(), NumberOrder::kWellDone);
        QVERIFY(tek->uyari()->isVisible());
        // The count began at the wrong hit, so this is 1000 + 1999 = 2999 ms. Counted from the
        // ninth hit, the screen would open only at 4000 ms.
        t.advance(1999);
        QVERIFY(t.game().chain().find(QStringLiteral("cift")) == nullptr);
        t.advance(1);
        QVERIFY(t.game().chain().find(QStringLiteral("cift")) != nullptr);
    }

    void singleAndSlowClicksDoNothingOnTheDoubleClickTask() {
        TestGame t;
        NumberOrder* cift = reachDoubleClickTask(t);
        clickOn(cift->sayim(0));
        t.advance(1000);
        clickOn(cift->sayim(0));
        t.advance(1000);
        // Tile 3 is out of turn, so if a single click counted at all, this one would start the
        // warning.
        clickOn(cift->sayim(3));
        t.advance(3000);
        QCOMPARE(cift->expected(), 0);
        QVERIFY(cift->sayim(0)->isVisible());
        QVERIFY(!cift->timer1()->isEnabled());
        QCOMPARE(cift->ticks(), 0);
    }

    void doubleClickOnTheClickTaskIsOneHit() {
        TestGame t;
        t.startGame();
        NumberOrder* tek = task(t, QStringLiteral("tek"));
        Screen* screen = tek;
        // Taken in the screen's coordinates, which childAt() needs; the click itself is given the
        // tile's own centre.
        const QPoint centre = tek->sayim(0)->geometry().center();
        QTest::mouseClick(screen->childAt(centre), Qt::LeftButton, Qt::NoModifier,
                          tek->sayim(0)->rect().center());
        // The second click of the double-click lands on the background, where it does nothing.
        QCOMPARE(screen->childAt(centre), nullptr);
        QTest::mouseDClick(screen, Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseRelease(screen, Qt::LeftButton, Qt::NoModifier, centre);
        QCOMPARE(tek->expected(), 1);
        // Past the first tick at 500 ms: had the second click counted as a wrong hit, the warning
        // would be visible now.
        t.advance(1000);
        QVERIFY(!tek->uyari()->isVisible());
        QVERIFY(!t.ended());
    }

    // While the message shows, a point of a tile inside its area reaches the tile on the click
    // task (tiles lie above it) and the message on the double-click task (it lies above them).
    void shownMessageAndTileStacking_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QPoint>("twips");
        QTest::addColumn<bool>("tileHit");
        QTest::newRow("tek: sayim(4) inside the message") << "tek" << QPoint(3975, 5460) << true;
        // This row and the next share x and differ only in y, so the same tile is tried once under
        // the message and once below its edge.
        QTest::newRow("cift: covered part of sayim(2)") << "cift" << QPoint(4020, 4800) << false;
        QTest::newRow("cift: uncovered part of sayim(2)") << "cift" << QPoint(4020, 6080) << true;
    }
    void shownMessageAndTileStacking() {
        QFETCH(QString, screen);
        QFETCH(QPoint, twips);
        QFETCH(bool, tileHit);
        TestGame t;
        NumberOrder* s = screen == QLatin1String("tek")
                             ? (t.startGame(), task(t, QStringLiteral("tek")))
                             : reachDoubleClickTask(t);
        // On tek the expected tile is sayim(4) (inside the message); on cift it is sayim(2).
        const int target = screen == QLatin1String("tek") ? 4 : 2;
        // Clearing the earlier tiles makes the target the expected one, so a hit that reaches it
        // shows in expected().
        for (int i = 0; i < target; ++i) {
            hit(s, i);
        }
        hit(s, 8); // out of order: the message shows from the next tick
        t.advance(500);
        QVERIFY(s->uyari()->isVisible());
        const QPoint point = twips;
        QWidget* reached = widgetAtTwips(s, point.x(), point.y());
        QCOMPARE(reached == s->sayim(target), tileHit);
        QCOMPARE(reached == s->uyari(), !tileHit);
        const QPoint local =
            reached->mapFrom(s, QPoint(s->design().px(point.x()), s->design().px(point.y())));
        // The gesture goes to the widget found at the point, not straight to the tile, so a
        // covering message really takes it.
        if (screen == QLatin1String("tek")) {
            QTest::mouseClick(reached, Qt::LeftButton, Qt::NoModifier, local);
        } else {
            doubleClickOn(reached, local);
        }
        // On "tek" the tile is reached and expected() goes from 4 to 5; under the message on
        // "cift" it stays at 2 and the tile remains.
        QCOMPARE(s->expected(), tileHit ? target + 1 : target);
        QCOMPARE(s->sayim(target)->isVisible(), !tileHit);
    }

    void aHiddenTileCannotBeHitAgain() {
        TestGame t;
        t.startGame();
        NumberOrder* tek = task(t, QStringLiteral("tek"));
        clickOn(tek->sayim(0));
        const QPoint centre = tek->sayim(0)->geometry().center();
        // A hidden tile keeps its geometry, but childAt() skips it, so a click there would meet
        // the background.
        QCOMPARE(static_cast<QWidget*>(tek)->childAt(centre), nullptr);
        QCOMPARE(tek->expected(), 1);
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(NumberOrderTest)
#include "test_number_order.moc"
