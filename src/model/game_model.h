// GameModel: the game's flow without a widget: the chain of the table's rows, the run and its
// steps (start, a task shown, done, a wrong move, the stop and the Score).
#pragma once

#include "model/flow_row.h"
#include "rules/run.h"
#include "rules/tasks.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tik {

class TimerService;

// The presses a task's rule counted (the digits): every input until the one that completed it,
// and the fewest that could have completed it from where it started.
struct TaskPresses {
    int presses = 0;
    int fewest = 0;
};

// Owns the run and is its one writer: the screens and the shell call its steps, each keyed by a
// row of the game's table, and read the run as it hands it out. The Score is computed once, by
// stop(). An instant is on the timer service's clock; a task is shown at the service's now.
class GameModel : public QObject {
    Q_OBJECT
public:
    GameModel(TimerService& timers, FlowRows rows, QObject* parent = nullptr);

    const Run& run() const { return run_; }
    const FlowRows& rows() const { return rows_; }
    // The descriptions of the table's timed tasks, in the table's order: what the history and
    // the report are written for.
    TaskList tasks() const { return tasks_; }

    // The chain: the first row opened, and the row opened when `row` is done (kNoRow after the
    // last, and for a row that is no link of the chain).
    RowIndex first() const;
    RowIndex after(RowIndex row) const;
    // The stopwatch's row, and the timed task whose loading loads it (kNoRow when none).
    RowIndex stopwatch() const;
    RowIndex firstTask() const;
    // Whether `row` is a timed task of the table.
    bool isTask(RowIndex row) const;

    // The teacher's setting that the colour task shows its symbols: kept in every run.
    void setColourHelp(bool on);

    // The steps of a game.
    // "Tamam" at `at` starts a run for `name` in `classText` (empty: classes are off); anything
    // of an earlier run goes, the settings stay.
    void start(const QString& name, const QString& classText, std::int64_t at);
    // The timed task `row` is in front: noted at the service's now, the first time only.
    void taskShown(RowIndex row);
    // The input at `at` completed the timed task `row`: noted the first time only, with the
    // presses its rule counted when it counts them; the task whose row stops the stopwatch stops
    // the run's time there.
    void taskDone(RowIndex row, std::int64_t at, std::optional<TaskPresses> presses = {});
    // A wrong move on the timed task `row`, on its control `control`, at `at`.
    void wrongMove(RowIndex row, int control, std::int64_t at);
    // Stops the run's time at `at` (not before its start) and computes the Score from the two
    // instants: the one place it is computed. Only the first stop of a started run counts; then
    // timeStopped().
    void stop(std::int64_t at);
    // A finger touched the stage while `row` was in front: on a timed task the run is played by
    // touch from then on (playedByTouch(), once).
    void noteTouch(RowIndex row);

signals:
    // The run's time has stopped: the Score is in the run.
    void timeStopped();
    // The first input by touch on a timed task: the run is played by touch.
    void playedByTouch();

private:
    // The run's record of the timed task `row`, made when first needed; null for another row.
    TaskRun* taskOf(RowIndex row);

    TimerService& timers_;
    FlowRows rows_;
    std::vector<TaskDescription> tasks_;
    Run run_;
};

} // namespace tik
