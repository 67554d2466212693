// Tests of the number-order rule: hits in, outcomes out, without a screen.
#include "rules/click_order.h"

#include <QTest>

using namespace tik;

// Plays lists of tile hits against a fresh ClickOrder and checks the outcome of every hit, then
// the position reached. hits_data() fills the rows and Qt Test runs hits() once for each. Tiles
// are numbered from 0, so tile 0 must come first, and expected() is both the next tile due and the
// count of correct hits.
Q_DECLARE_METATYPE(tik::Outcome)

class ClickOrderTest : public QObject {
    Q_OBJECT

private slots:
    void hits_data() {
        QTest::addColumn<QList<int>>("tiles");
        QTest::addColumn<QList<Outcome>>("outcomes");
        QTest::addColumn<int>("expected");
        const auto A = Outcome::Accepted;
        const auto W = Outcome::Wrong;
        const auto D = Outcome::Done;
        QTest::newRow("the first tile") << QList<int>{0} << QList<Outcome>{A} << 1;
        QTest::newRow("another tile first") << QList<int>{4} << QList<Outcome>{W} << 0;
        QTest::newRow("a tile hit twice") << QList<int>{0, 0} << QList<Outcome>{A, W} << 1;
        // Tile 2 is refused while tile 1 is due, and tile 1 is still accepted afterwards: a wrong
        // hit leaves the position at 1.
        QTest::newRow("a skipped tile") << QList<int>{0, 2, 1} << QList<Outcome>{A, W, A} << 2;
        QTest::newRow("wrong hits change nothing")
            << QList<int>{8, 3, 0, 7} << QList<Outcome>{W, W, A, W} << 1;
        QTest::newRow("all nine in order") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}
                                           << QList<Outcome>{A, A, A, A, A, A, A, A, D} << 9;
        QTest::newRow("the ninth after a wrong one")
            << QList<int>{0, 1, 2, 3, 4, 5, 6, 8, 7, 8}
            << QList<Outcome>{A, A, A, A, A, A, A, W, A, D} << 9;
    }
    void hits() {
        QFETCH(QList<int>, tiles);
        QFETCH(QList<Outcome>, outcomes);
        QFETCH(int, expected);
        ClickOrder order;
        for (qsizetype i = 0; i < tiles.size(); ++i) {
            // Both lists need the same length, since outcomes is indexed by the position in tiles.
            QCOMPARE(order.hit(tiles[i]), outcomes[i]);
        }
        QCOMPARE(order.expected(), expected);
        QCOMPARE(order.done(), expected == ClickOrder::kTileCount);
    }
};

QTEST_APPLESS_MAIN(ClickOrderTest)
#include "test_click_order.moc"
