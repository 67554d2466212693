// Tests of the colour-drag rule: drops in, outcomes out, without a screen.
#include "rules/colour_match.h"

#include <QTest>

using namespace tik;

// Drops colour names on numbered frames and checks the outcome, the count of matches and the
// finished state. Each test row builds its own ColourMatch from the same eight names, so no
// progress passes between rows. drop() covers a single drop, mostly with near-miss spellings;
// theEighthCorrectDropIsDone() plays whole games in different orders.
Q_DECLARE_METATYPE(tik::Outcome)

namespace {

// A frame's number is its index here, and the data rows rely on the exact letters. Frame 0 is
// spelled with a dotted i, so "sari" matches it and "sarı" does not.
const QStringList kFrames = {QStringLiteral("sari"),  QStringLiteral("kırmızı"),
                             QStringLiteral("yeşil"), QStringLiteral("mavi"),
                             QStringLiteral("pembe"), QStringLiteral("gri"),
                             QStringLiteral("beyaz"), QStringLiteral("siyah")};

} // namespace

class ColourMatchTest : public QObject {
    Q_OBJECT

private slots:
    void drop_data() {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<int>("frame");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("its own frame") << "sari" << 0 << Outcome::Accepted;
        QTest::newRow("dotless ı") << "kırmızı" << 1 << Outcome::Accepted;
        QTest::newRow("another colour's frame") << "sari" << 1 << Outcome::Wrong;
        QTest::newRow("dotted i for dotless ı") << "kirmizi" << 1 << Outcome::Wrong;
        QTest::newRow("s for ş") << "yesil" << 2 << Outcome::Wrong;
        QTest::newRow("another case") << "Mavi" << 3 << Outcome::Wrong;
        QTest::newRow("dotless ı for dotted i") << "sarı" << 0 << Outcome::Wrong;
        QTest::newRow("the last frame") << "siyah" << 7 << Outcome::Accepted;
    }
    void drop() {
        QFETCH(QString, chip);
        QFETCH(int, frame);
        QFETCH(Outcome, outcome);
        ColourMatch match(kFrames);
        QCOMPARE(match.drop(chip, frame), outcome);
        // A correct drop counts as one match and a wrong one as none; with eight frames, a single
        // drop can never finish the game.
        QCOMPARE(match.matched(), outcome == Outcome::Wrong ? 0 : 1);
        QVERIFY(!match.done());
    }

    // Any order; wrong drops in between count nothing; the eighth correct drop is Done.
    void theEighthCorrectDropIsDone_data() {
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("left to right") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("right to left") << QList<int>{7, 6, 5, 4, 3, 2, 1, 0};
        QTest::newRow("mixed") << QList<int>{3, 0, 6, 1, 7, 2, 5, 4};
    }
    void theEighthCorrectDropIsDone() {
        QFETCH(QList<int>, order);
        ColourMatch match(kFrames);
        for (qsizetype i = 0; i < order.size(); ++i) {
            const int colour = order[i];
            // The neighbouring frame is tried first, wrapping from 7 to 0. In the left-to-right
            // row that frame is still empty for colours 0 to 6 and already matched for colour 7;
            // both cases must give Wrong.
            QCOMPARE(match.drop(kFrames[colour], (colour + 1) % 8), Outcome::Wrong);
            const Outcome expected = i + 1 == order.size() ? Outcome::Done : Outcome::Accepted;
            QCOMPARE(match.drop(kFrames[colour], colour), expected);
            QCOMPARE(match.matched(), int(i + 1));
        }
        QVERIFY(match.done());
    }
};

QTEST_APPLESS_MAIN(ColourMatchTest)
#include "test_colour_match.moc"
