// Tests of a game's history record made from its run: the task times split the Score exactly,
// the wrong moves per task, the digits' presses beyond the fewest, and who played where.
#include "rules/digit_sort.h"
#include "rules/run.h"
#include "storage/game_history.h"

#include <QtTest>

#include <numeric>

using tik::HistoryRecord;
using tik::Run;

using Times = QList<qint64>;

namespace {

// A run that started at `start` (ms), whose tasks were finished at `finished` (ms; -1: never),
// with `wrong` wrong moves each and the Score `time`.
Run runOf(std::int64_t start, const QList<std::int64_t>& finished, qint64 time,
          const QList<int>& wrong = {0, 0, 0, 0}) {
    Run run;
    run.name = QStringLiteral("Ayşe");
    run.classText = QStringLiteral("5A");
    run.startedAt = start;
    run.time = time;
    for (int i = 0; i < int(finished.size()); ++i) {
        tik::TaskRun& task = run.taskNamed(tik::taskText(tik::gameTasks()[std::size_t(i)].name));
        task.shownAt = start;
        if (finished[i] >= 0) {
            task.finishedAt = finished[i];
        }
        for (int k = 0; k < wrong.value(i); ++k) {
            task.wrongMoves.push_back(tik::WrongMove{finished[i] - 1, k});
        }
    }
    return run;
}

} // namespace

class TestGameHistory : public QObject {
    Q_OBJECT
private slots:
    void taskTimesSplitTheScore_data() {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<QList<std::int64_t>>("finished");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<Times>("taskTimes");

        // The stopwatch's hundredths at each finish: ⌊(finished − start) / 10⌋.
        QTest::newRow("whole hundredths")
            << qint64(1000) << QList<std::int64_t>{2000, 5000, 9000, 11000} << qint64(1000)
            << Times{100, 300, 400, 200};
        QTest::newRow("parts of hundredths are not counted twice")
            << qint64(1003) << QList<std::int64_t>{1019, 1031, 1045, 1064} << qint64(6)
            << Times{1, 1, 2, 2};
        QTest::newRow("a late start instant")
            << qint64(123456789) << QList<std::int64_t>{123466789, 123476788, 123476799, 123486790}
            << qint64(3000) << Times{1000, 999, 2, 999};
        QTest::newRow("two tasks finished in the same hundredth")
            << qint64(0) << QList<std::int64_t>{500, 501, 509, 900} << qint64(90)
            << Times{50, 0, 0, 40};
        QTest::newRow("a task never finished takes nothing")
            << qint64(0) << QList<std::int64_t>{500, -1, 800, 900} << qint64(90)
            << Times{50, 0, 30, 10};
    }
    void taskTimesSplitTheScore() {
        QFETCH(qint64, start);
        QFETCH(QList<std::int64_t>, finished);
        QFETCH(qint64, time);
        QFETCH(Times, taskTimes);
        const HistoryRecord record =
            tik::historyRecordOf(runOf(start, finished, time), QDateTime::currentDateTime(), {});
        QCOMPARE(record.total, time);
        const Times got(record.taskTimes.begin(), record.taskTimes.end());
        QCOMPARE(got, taskTimes);
        QCOMPARE(std::accumulate(got.begin(), got.end(), qint64(0)), time);
    }

    void wrongMovesPerTask_data() {
        QTest::addColumn<QList<int>>("wrong");
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("fewest");
        QTest::addColumn<QList<int>>("expected");
        // The digits count presses beyond the fewest, not the run's wrong moves.
        QTest::newRow("none") << QList<int>{0, 0, 0, 0} << 24 << 24 << QList<int>{0, 0, 0, 0};
        QTest::newRow("some") << QList<int>{3, 1, 2, 5} << 31 << 24 << QList<int>{3, 1, 7, 5};
        QTest::newRow("digits never pressed")
            << QList<int>{0, 2, 0, 0} << 0 << 0 << QList<int>{0, 2, 0, 0};
    }
    void wrongMovesPerTask() {
        QFETCH(QList<int>, wrong);
        QFETCH(int, presses);
        QFETCH(int, fewest);
        QFETCH(QList<int>, expected);
        Run run = runOf(0, {100, 200, 300, 400}, 40, wrong);
        tik::TaskRun& digits = run.taskNamed(QStringLiteral("sagsol"));
        digits.presses = presses;
        digits.fewestPresses = fewest;
        const HistoryRecord record = tik::historyRecordOf(run, QDateTime::currentDateTime(), {});
        QCOMPARE(QList<int>(record.wrongMoves.begin(), record.wrongMoves.end()), expected);
    }

    // The rule counts every press until the row is sorted, and knows the fewest from the row it
    // started with.
    void digitPressesBeyondTheFewest() {
        tik::DigitSort sort;
        QCOMPARE(sort.fewestPresses(), 32); // 6 9 1 8 3 4 2 5 7
        // A wasted pair first: 6 up to 7 and back.
        sort.press(0, Qt::LeftButton);
        sort.press(0, Qt::RightButton);
        sort.press(3, Qt::MiddleButton); // a middle press changes nothing
        for (int i = 0; i < tik::DigitSort::kDigitCount; ++i) {
            while (sort.row()[std::size_t(i)] != i + 1) {
                sort.press(i,
                           sort.row()[std::size_t(i)] > i + 1 ? Qt::RightButton : Qt::LeftButton);
            }
        }
        QVERIFY(sort.sorted());
        QCOMPARE(sort.presses(), 32 + 3);
        QCOMPARE(sort.fewestPresses(), 32);
        // Presses after the row is sorted are not counted.
        sort.press(0, Qt::MiddleButton);
        QCOMPARE(sort.presses(), 35);
    }

    // A name or a class with control characters, whatever way it reached the run: the record
    // keeps each as a space, and its line is one line.
    void controlCharactersNeverReachTheRecord_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("recorded");
        QTest::newRow("line feed") << QStringLiteral("Ali\nVeli") << QStringLiteral("Ali Veli");
        QTest::newRow("CR LF") << QStringLiteral("Ali\r\nVeli") << QStringLiteral("Ali  Veli");
        QTest::newRow("tab and NUL")
            << QString::fromUtf16(u"A\tl\0i", 5) << QStringLiteral("A l i");
        QTest::newRow("DEL and C1")
            << QStringLiteral("a\u007Fb\u0085c\u009Fd") << QStringLiteral("a b c d");
        QTest::newRow("line and paragraph separators")
            << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a b c");
        QTest::newRow("emoji kept")
            << QStringLiteral("Ece \U0001F600") << QStringLiteral("Ece \U0001F600");
    }
    void controlCharactersNeverReachTheRecord() {
        QFETCH(QString, name);
        QFETCH(QString, recorded);
        Run run = runOf(0, {100, 200, 300, 400}, 40);
        run.name = name;
        run.classText = name;
        const HistoryRecord record = tik::historyRecordOf(run, QDateTime::currentDateTime(),
                                                          tik::HistoryOrigin{name, name, "1"});
        QCOMPARE(record.name, recorded);
        QCOMPARE(record.classText, recorded);
        QCOMPARE(record.account, recorded);
        QCOMPARE(record.computer, recorded);
        const QByteArray line = tik::historyLine(record);
        QCOMPARE(line.count('\n'), 1);
        QCOMPARE(line.count('\r'), 1);
        QVERIFY(line.endsWith("\r\n"));
        QVERIFY(!line.contains('\0'));
    }

    void whoWhereAndWhen() {
        const Run run = runOf(0, {100, 200, 300, 400}, 40);
        const QDateTime at(QDate(2026, 12, 14), QTime(10, 23, 5, 678), Qt::OffsetFromUTC, 10800);
        const HistoryRecord record =
            tik::historyRecordOf(run, at, tik::HistoryOrigin{"hesap", "pc-3", "1.2.3"});
        QCOMPARE(record.name, QStringLiteral("Ayşe"));
        QCOMPARE(record.classText, QStringLiteral("5A"));
        QCOMPARE(record.account, QStringLiteral("hesap"));
        QCOMPARE(record.computer, QStringLiteral("pc-3"));
        QCOMPARE(record.version, QStringLiteral("1.2.3"));
        QCOMPARE(record.playedAt.time(), QTime(10, 23, 5)); // to the second
        QCOMPARE(record.playedAt.offsetFromUtc(), 10800);
        QCOMPARE(tik::historyLine(record).left(26), QByteArray("2026-12-14T10:23:05+03:00;"));
        // This computer's: the login account and the host's name.
        const tik::HistoryOrigin here = tik::thisComputer(QStringLiteral("9"));
        QVERIFY(!here.account.isEmpty());
        QCOMPARE(here.computer, QSysInfo::machineHostName());
        QCOMPARE(here.version, QStringLiteral("9"));
    }
};

QTEST_GUILESS_MAIN(TestGameHistory)
#include "test_game_history.moc"
