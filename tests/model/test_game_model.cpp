// Tests of the game model without a widget: the chain of the table's rows, the run written by
// its steps, the Score computed once; on a manual clock.
#include "model/game_model.h"
#include "timing/clock.h"
#include "timing/timer_service.h"

#include <QSignalSpy>
#include <QTest>
#include <optional>

using namespace tik;

namespace {

// A clock that moves only when told to.
class ManualClock final : public Clock {
public:
    std::int64_t nowMs() const override { return now_; }
    void set(std::int64_t ms) { now_ = ms; }

private:
    std::int64_t now_ = 0;
};

constexpr TaskDescription kTasks[] = {
    {"bir", "Bir", "Bir hatası", "Bir"},
    {"iki", "İki", "İki hatası", "İki"},
    {"uc", "Üç", "Üç basışı fazlası", "Üç", true},
};

using Place = FlowRow::Place;
using Watch = FlowRow::Watch;

// An entry row, the three tasks (the last stops the stopwatch), a result row, the stopwatch.
enum Row : RowIndex { Entry, Bir, Iki, Uc, Result, Stopwatch, RowCount };

FlowRows rows() {
    return {{},
            {Place::Chain, Watch::Above, &kTasks[0]},
            {Place::Chain, Watch::Above, &kTasks[1]},
            {Place::Chain, Watch::AboveAndStops, &kTasks[2]},
            {},
            {Place::Stopwatch}};
}

struct Fixture {
    ManualClock clock;
    TimerService timers{clock, TimerService::Scheduling::Manual};
    GameModel model{timers, rows()};

    void advance(std::int64_t ms) {
        clock.set(clock.nowMs() + ms);
        timers.runDue();
    }
};

} // namespace

class GameModelTest : public QObject {
    Q_OBJECT

private slots:
    // The chain is the table's links in order; the stopwatch is no link, and the first task is
    // the one that loads it. The tasks are the rows' descriptions in order.
    void theChainFollowsTheRows_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("after");
        QTest::newRow("entry") << int(Entry) << int(Bir);
        QTest::newRow("bir") << int(Bir) << int(Iki);
        QTest::newRow("iki") << int(Iki) << int(Uc);
        QTest::newRow("uc") << int(Uc) << int(Result);
        QTest::newRow("the last link") << int(Result) << kNoRow;
        QTest::newRow("the stopwatch") << int(Stopwatch) << kNoRow;
        QTest::newRow("no row") << kNoRow << kNoRow;
        QTest::newRow("past the table") << int(RowCount) << kNoRow;
    }
    void theChainFollowsTheRows() {
        QFETCH(int, row);
        QFETCH(int, after);
        Fixture f;
        QCOMPARE(f.model.first(), RowIndex(Entry));
        QCOMPARE(f.model.after(row), after);
        QCOMPARE(f.model.stopwatch(), RowIndex(Stopwatch));
        QCOMPARE(f.model.firstTask(), RowIndex(Bir));
        QCOMPARE(f.model.tasks().size(), std::size(kTasks));
        for (std::size_t i = 0; i < std::size(kTasks); ++i) {
            QCOMPARE(f.model.tasks()[i].name, kTasks[i].name);
        }
    }

    // A game by the steps alone: each task shown at the clock's time, its wrong moves and its
    // finish at their inputs' instants, the first time only; the last task stops the time there
    // and the Score is the whole hundredths from the start.
    void aGameFillsTheRun() {
        Fixture f;
        QSignalSpy stopped(&f.model, &GameModel::timeStopped);
        f.clock.set(1000);
        f.model.start(QStringLiteral("Ayşe"), QStringLiteral("5A"), 995);
        QVERIFY(f.model.run().isCounting());
        f.model.taskShown(Bir);
        f.advance(250);
        f.model.wrongMove(Bir, 3, 1240);
        f.model.taskDone(Bir, 1249);
        f.model.taskDone(Bir, 1300); // again: the first finish stands
        f.advance(3000);
        f.model.taskShown(Iki);
        f.model.taskShown(Iki); // again: the first showing stands
        f.advance(500);
        f.model.taskDone(Iki, 4750);
        f.model.taskShown(Uc);
        f.advance(1234);
        f.model.wrongMove(Uc, 0, 5900);
        f.model.wrongMove(Uc, 8, 5950);
        QCOMPARE(stopped.count(), 0);
        f.model.taskDone(Uc, 5984, TaskPresses{.presses = 34, .fewest = 32});
        f.model.taskDone(Uc, 7000, TaskPresses{.presses = 40, .fewest = 32});
        QCOMPARE(stopped.count(), 1);

        const Run& run = f.model.run();
        QCOMPARE(run.name, QStringLiteral("Ayşe"));
        QCOMPARE(run.classText, QStringLiteral("5A"));
        QCOMPARE(run.startedAt, std::optional<std::int64_t>(995));
        QCOMPARE(run.stoppedAt, std::optional<std::int64_t>(5984));
        QCOMPARE(run.time, qint64(498));
        QVERIFY(!run.isCounting());
        QCOMPARE(run.timeAt(99999), qint64(498));
        QCOMPARE(run.tasks.size(), std::size_t(3));
        const struct {
            const char* name;
            std::int64_t shown;
            std::int64_t finished;
            std::vector<std::pair<std::int64_t, int>> wrong;
        } expected[] = {
            {"bir", 1000, 1249, {{1240, 3}}},
            {"iki", 4250, 4750, {}},
            {"uc", 4750, 5984, {{5900, 0}, {5950, 8}}},
        };
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            const TaskRun& task = run.tasks[i];
            QCOMPARE(task.name, QString::fromLatin1(expected[i].name));
            QCOMPARE(task.shownAt, std::optional<std::int64_t>(expected[i].shown));
            QCOMPARE(task.finishedAt, std::optional<std::int64_t>(expected[i].finished));
            QCOMPARE(task.wrongMoves.size(), expected[i].wrong.size());
            for (std::size_t k = 0; k < expected[i].wrong.size(); ++k) {
                QCOMPARE(task.wrongMoves[k].at, expected[i].wrong[k].first);
                QCOMPARE(task.wrongMoves[k].control, expected[i].wrong[k].second);
            }
        }
        QCOMPARE(run.tasks[2].presses, 34);
        QCOMPARE(run.tasks[2].fewestPresses, 32);
        QCOMPARE(run.tasks[0].presses, 0);
    }

    // The Score is the whole hundredths from the start to the stop, never before the start; only
    // the first stop of a started run counts.
    void theScoreIsComputedOnce_data() {
        QTest::addColumn<qint64>("stopAt");
        QTest::addColumn<qint64>("score");
        QTest::newRow("at the start") << qint64(10000) << qint64(0);
        QTest::newRow("before the start") << qint64(9000) << qint64(0);
        QTest::newRow("9 ms") << qint64(10009) << qint64(0);
        QTest::newRow("10 ms") << qint64(10010) << qint64(1);
        QTest::newRow("a minute and 9 ms") << qint64(70009) << qint64(6000);
    }
    void theScoreIsComputedOnce() {
        QFETCH(qint64, stopAt);
        QFETCH(qint64, score);
        Fixture f;
        QSignalSpy stopped(&f.model, &GameModel::timeStopped);
        f.model.stop(5000); // no run yet: nothing stops
        QCOMPARE(stopped.count(), 0);
        QVERIFY(!f.model.run().stoppedAt.has_value());
        f.model.start(QStringLiteral("Ali"), QString(), 10000);
        f.model.stop(stopAt);
        f.model.stop(stopAt + 5000);
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(f.model.run().time, score);
        QCOMPARE(f.model.run().stoppedAt, std::optional<std::int64_t>(std::max(stopAt, 10000LL)));
    }

    // A step on a row that is no timed task notes nothing.
    void stepsOnOtherRowsNoteNothing_data() {
        QTest::addColumn<int>("row");
        QTest::newRow("entry") << int(Entry);
        QTest::newRow("result") << int(Result);
        QTest::newRow("stopwatch") << int(Stopwatch);
        QTest::newRow("no row") << kNoRow;
        QTest::newRow("past the table") << int(RowCount);
    }
    void stepsOnOtherRowsNoteNothing() {
        QFETCH(int, row);
        Fixture f;
        QSignalSpy stopped(&f.model, &GameModel::timeStopped);
        QSignalSpy touched(&f.model, &GameModel::playedByTouch);
        f.model.start(QStringLiteral("Ali"), QString(), 0);
        f.model.taskShown(row);
        f.model.wrongMove(row, 1, 10);
        f.model.taskDone(row, 20, TaskPresses{.presses = 3, .fewest = 1});
        f.model.noteTouch(row);
        QVERIFY(!f.model.isTask(row));
        QVERIFY(f.model.run().tasks.empty());
        QVERIFY(f.model.run().isCounting());
        QVERIFY(!f.model.run().byTouch);
        QCOMPARE(stopped.count(), 0);
        QCOMPARE(touched.count(), 0);
    }

    // A touch on a timed task marks the run as played by touch, once.
    void aTouchOnATaskMarksTheRunOnce() {
        Fixture f;
        QSignalSpy touched(&f.model, &GameModel::playedByTouch);
        f.model.start(QStringLiteral("Ali"), QString(), 0);
        f.model.noteTouch(Entry);
        QVERIFY(!f.model.run().byTouch);
        f.model.noteTouch(Iki);
        f.model.noteTouch(Uc);
        QVERIFY(f.model.run().byTouch);
        QCOMPARE(touched.count(), 1);
    }

    // A start begins a new run: an earlier run's tasks and stop go, the teacher's setting stays.
    void aStartKeepsTheSettingsAndNothingOfAnEarlierRun() {
        Fixture f;
        f.model.setColourHelp(true);
        f.model.start(QStringLiteral("Ali"), QStringLiteral("5A"), 0);
        f.model.taskShown(Bir);
        f.model.noteTouch(Bir);
        f.model.taskDone(Uc, 900);
        QCOMPARE(f.model.run().time, qint64(90));
        f.model.start(QStringLiteral("Veli"), QString(), 2000);
        const Run& run = f.model.run();
        QCOMPARE(run.name, QStringLiteral("Veli"));
        QVERIFY(run.classText.isEmpty());
        QVERIFY(run.colourHelp);
        QVERIFY(!run.byTouch);
        QVERIFY(run.tasks.empty());
        QVERIFY(run.isCounting());
        QCOMPARE(run.time, qint64(0));
        QCOMPARE(run.startedAt, std::optional<std::int64_t>(2000));
    }
};

QTEST_GUILESS_MAIN(GameModelTest)
#include "test_game_model.moc"
