// Tests of the digit-sort rule: presses in, digits and outcomes out, without a screen.
#include "rules/digit_sort.h"

#include <QTest>

using namespace tik;

// Presses mouse buttons on a row of nine digits and checks the digit, the outcome and whether the
// row is sorted. press_data() lists single presses, each played by press() on a DigitSort built
// from the given row; theShortestSortAndAResort() plays one game from the default starting row to
// its end and a little past it. The digit that belongs at an index is index + 1, and the outcomes
// are judged against that.
Q_DECLARE_METATYPE(tik::Outcome)
Q_DECLARE_METATYPE(tik::DigitSort::Row)

namespace {

using Row = DigitSort::Row;
constexpr Row kSorted = {1, 2, 3, 4, 5, 6, 7, 8, 9};

// The sorted row with digit `index` set to `digit`.
Row sortedBut(int index, int digit) {
    Row row = kSorted;
    row[index] = digit;
    return row;
}

} // namespace

class DigitSortTest : public QObject {
    Q_OBJECT

private slots:
    void press_data() {
        QTest::addColumn<Row>("row");
        QTest::addColumn<int>("index");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<int>("digit");
        QTest::addColumn<Outcome>("outcome");
        const auto L = Qt::LeftButton;
        const auto R = Qt::RightButton;
        const auto M = Qt::MiddleButton;
        const Row start = DigitSort::kStartRow;
        QTest::newRow("left raises towards its place") << start << 2 << L << 2 << Outcome::Accepted;
        QTest::newRow("right lowers towards its place")
            << start << 0 << R << 5 << Outcome::Accepted;
        QTest::newRow("left raises away") << start << 0 << L << 7 << Outcome::Wrong;
        QTest::newRow("right on a 1 below its place") << start << 2 << R << 1 << Outcome::Accepted;
        QTest::newRow("right lowers below its place") << start << 4 << R << 2 << Outcome::Wrong;
        // A press that changes nothing is not Wrong, even on a misplaced digit: the 9 at index 1
        // cannot rise, so the press is Accepted.
        QTest::newRow("left on 9 stays 9") << start << 1 << L << 9 << Outcome::Accepted;
        QTest::newRow("right on 1 stays 1") << sortedBut(4, 1) << 4 << R << 1 << Outcome::Accepted;
        QTest::newRow("middle changes nothing") << start << 3 << M << 8 << Outcome::Accepted;
        QTest::newRow("a digit moved out of place") << kSorted << 4 << L << 6 << Outcome::Wrong;
        // The 8 at index 6 drops to 7, which completes 1..9, so the outcome is Done rather than
        // Accepted.
        QTest::newRow("the last digit into place")
            << sortedBut(6, 8) << 6 << R << 7 << Outcome::Done;
        QTest::newRow("middle on a sorted row") << kSorted << 0 << M << 1 << Outcome::Done;
        QTest::newRow("left on 9 of a sorted row") << kSorted << 8 << L << 9 << Outcome::Done;
    }
    void press() {
        QFETCH(Row, row);
        QFETCH(int, index);
        QFETCH(Qt::MouseButton, button);
        QFETCH(int, digit);
        QFETCH(Outcome, outcome);
        DigitSort sort(row);
        QCOMPARE(sort.press(index, button), outcome);
        // The expected row is the input with one digit replaced, so a change to any other digit
        // fails the test too.
        Row after = row;
        after[index] = digit;
        QCOMPARE(sort.row(), after);
        QCOMPARE(sort.sorted(), outcome == Outcome::Done);
    }

    // 32 presses sort the starting row; presses after the first sorted one are not counted, and
    // the row is Done again whenever it reads 1..9.
    void theShortestSortAndAResort() {
        // Each run moves one digit straight to its place, and count is the distance: index 0 goes
        // from 6 to 1 in 5 presses, index 1 from 9 to 2 in 7. The counts add up to 32.
        const struct {
            int index;
            Qt::MouseButton button;
            int count;
        } runs[] = {{0, Qt::RightButton, 5}, {1, Qt::RightButton, 7}, {3, Qt::RightButton, 4},
                    {2, Qt::LeftButton, 2},  {4, Qt::LeftButton, 2},  {5, Qt::LeftButton, 2},
                    {6, Qt::LeftButton, 5},  {7, Qt::LeftButton, 3},  {8, Qt::LeftButton, 2}};
        DigitSort sort;
        int presses = 0;
        Outcome last = Outcome::Wrong;
        for (const auto& run : runs) {
            for (int k = 0; k < run.count; ++k) {
                ++presses;
                last = sort.press(run.index, run.button);
                QVERIFY(last != Outcome::Wrong);
                // Done must come on press 32 and on no earlier one.
                QCOMPARE(last == Outcome::Done, presses == 32);
            }
        }
        QCOMPARE(sort.row(), kSorted);
        QCOMPARE(sort.presses(), 32);
        // The first digit goes from 1 to 2 and back to 1: Wrong, then Done again, while the
        // counter stays at 32.
        QCOMPARE(sort.press(0, Qt::LeftButton), Outcome::Wrong);
        QCOMPARE(sort.press(0, Qt::RightButton), Outcome::Done);
        QCOMPARE(sort.presses(), 32);
    }
};

QTEST_APPLESS_MAIN(DigitSortTest)
#include "test_digit_sort.moc"
