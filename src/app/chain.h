// Chain: the game's chain run from its table: the screens built once by name, load-then-show,
// the stopwatch above the tasks, the run, a task done and a wrong move.
#pragma once

#include "app/game_table.h"
#include "rules/run.h"
#include "rules/tasks.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace tik {

class Screen;
class Shell;

class Chain : public QObject {
    Q_OBJECT
public:
    // Builds the screen of that name, or returns null.
    using Build = std::function<Screen*(const QString& name)>;
    // The screens are layers of the shell's stage, built by `build`; nothing is built once the
    // shell has ended the program.
    Chain(Shell& shell, GameTable table, Build build, QObject* parent = nullptr);
    ~Chain() override;

    Run& run() { return run_; }
    const Run& run() const { return run_; }

    GameTable table() const { return table_; }
    // The descriptions of the table's timed tasks, in the table's order: what the history and
    // the report are written for.
    TaskList tasks() const { return tasks_; }
    // The row of that screen, or null.
    const ScreenRow* rowOf(const QString& name) const;

    // The instant of the input being handled: when it happened (its event's own timestamp on
    // the timer service's clock, see InputClock), not when its handler runs.
    std::int64_t inputInstant() const;

    // Builds the screen hidden and runs its load step, the first time only; above a timed task
    // it then shows the stopwatch (the first task loads it).
    Screen* load(const QString& name);
    // Load, then show in front: the one way a screen is opened.
    Screen* open(const QString& name);
    // The screen if it has been loaded, otherwise null.
    Screen* find(const QString& name) const;
    template <class T> T* screen(const QString& name) const { return qobject_cast<T*>(find(name)); }
    // How many times a screen was built (never more than once).
    int buildCount(const QString& name) const { return builds_.value(name); }

    // Opens the first screen of the table.
    void start();

    // `from` is done: opens the screen after it in the table. The one way along the chain.
    Screen* next(const Screen* from);
    // The timed task `from` was completed by the input at `at`: noted in the run (the first time
    // only); the task that stops the stopwatch stops the run's time there (stopTime).
    void taskDone(const Screen* from, std::int64_t at);
    // Stops the run's time at `at` (not before its start) and computes the Score from the two
    // instants: the one place it is computed. Only the first stop counts; then timeStopped().
    void stopTime(std::int64_t at);
    // A wrong move on the timed task `from`, on its control `control`, at `at`.
    void wrongMove(const Screen* from, int control, std::int64_t at);
    // A finger touched the stage while `front` was in front: on a timed task the run is played by
    // touch from then on (playedByTouch(), once).
    void noteTouch(const Screen* front);

signals:
    // The run's time has stopped: the Score is in the run.
    void timeStopped();
    // The first input by touch on a timed task: the run is played by touch.
    void playedByTouch();

private:
    void showStopwatchAbove(Screen* task, const ScreenRow& row);

    Shell& shell_;
    GameTable table_;
    std::vector<TaskDescription> tasks_;
    Build build_;
    Run run_;
    QHash<QString, Screen*> screens_;
    QHash<QString, int> builds_;
};

} // namespace tik
