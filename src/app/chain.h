// Chain: the game's table on the stage: the screens built once by name, load-then-show, the
// stopwatch above the tasks; a screen's steps handed to the game model by the screen's row.
#pragma once

#include "app/game_table.h"
#include "model/game_model.h"
#include "rules/run.h"
#include "rules/tasks.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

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

    // The game model: the run and its steps.
    GameModel& model() { return model_; }
    const GameModel& model() const { return model_; }
    // The run, as the model hands it out.
    const Run& run() const { return model_.run(); }

    GameTable table() const { return table_; }
    // The descriptions of the table's timed tasks, in the table's order: what the history and
    // the report are written for.
    TaskList tasks() const { return model_.tasks(); }
    // The row of that screen name, or null.
    const ScreenRow* rowOf(const QString& name) const;
    // The row a screen was built from (kNoRow for a screen the chain did not build).
    RowIndex rowIndexOf(const Screen* screen) const;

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

    // `from` is done: opens the screen after its row in the table. The one way along the chain.
    Screen* next(const Screen* from);
    // The model's steps for the screen `from`, by its row (see GameModel).
    void taskDone(const Screen* from, std::int64_t at, std::optional<TaskPresses> presses = {});
    void wrongMove(const Screen* from, int control, std::int64_t at);
    void stopTime(std::int64_t at) { model_.stop(at); }
    // A finger touched the stage while `front` was in front.
    void noteTouch(const Screen* front);

signals:
    // The run's time has stopped: the Score is in the run.
    void timeStopped();
    // The first input by touch on a timed task: the run is played by touch.
    void playedByTouch();

private:
    static FlowRows flowRows(GameTable table);
    RowIndex indexOfName(const QString& name) const;
    Screen* open(RowIndex row);
    void showStopwatchAbove(Screen* task, RowIndex row);

    Shell& shell_;
    GameTable table_;
    GameModel model_;
    Build build_;
    QHash<QString, Screen*> screens_;
    QHash<const Screen*, RowIndex> rows_;
    QHash<QString, int> builds_;
};

} // namespace tik
