// Game: the one game model: the screens of a game from its table, the chain run from that
// table, the record of the run, and ending the program.
#pragma once

#include "app/geometry.h"
#include "rules/tasks.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class QMessageBox;
class QWidget;

namespace tik {

class Game;
class ScoreBook;
class Screen;
class Stage;
class TimerService;

// Builds the screen of that name, or returns null.
using ScreenFactory = std::function<Screen*(const QString& name, Game& game)>;

// One row of a game's table: a screen, where it stands and what the stopwatch does with it; a
// timed task's row points at its task's description, and takes its name from there.
struct ScreenRow {
    // A link of the chain, opened in the table's order; or the stopwatch, a layer that rides
    // above the timed tasks and is never opened by itself.
    enum class Place { Chain, Stopwatch };
    // Above a timed task the stopwatch shows, in the task's background colour; the last task
    // stops it when it is done.
    enum class Watch { None, Above, AboveAndStops };

    std::string_view name;
    // Builds the screen, named as the row says.
    Screen* (*make)(Game& game, const QString& name);
    Place place = Place::Chain;
    Watch watch = Watch::None;
    const TaskDescription* task = nullptr;

    bool isTask() const { return watch != Watch::None; }
    // The name as the screen's objectName.
    QString screenName() const { return taskText(name); }
};

// The screens of a game, in order.
using GameTable = std::span<const ScreenRow>;

// Milliseconds in a hundredth of a second, the stopwatch's unit.
inline constexpr std::int64_t kMsPerHundredth = 10;

// The stopwatch's time from `from` to `to` (instants of the timer service's clock), in whole
// hundredths: ⌊(to − from) / 10 ms⌋, and 0 when `to` is not after `from`.
constexpr qint64 hundredthsBetween(std::int64_t from, std::int64_t to) {
    return to > from ? qint64((to - from) / kMsPerHundredth) : 0;
}

// A move a task does not accept: a click or double-click out of order, a press that moves a
// digit away from its place, a chip dropped on a frame of another colour.
struct WrongMove {
    std::int64_t at = 0; // the instant of the input, on the timer service's clock
    int control = 0;     // the index of the tile, digit or frame it was made on
};

// One timed task of the run.
struct TaskRun {
    QString name;
    std::optional<std::int64_t> shownAt;    // when it was opened
    std::optional<std::int64_t> finishedAt; // the input that completed it
    std::vector<WrongMove> wrongMoves;      // in the order they were made
    // A task whose rule counts its inputs (the digits): every input until the one that completed
    // it, and the fewest that could have completed it from where it started.
    int presses = 0;
    int fewestPresses = 0;
};

// The entry screen's class list as designed, in order: "5A" … "8D".
QStringList designClasses();

// The one record of a game in progress; later screens read it.
struct Run {
    QString name;            // as typed on the entry screen, set when "Tamam" starts the game
    QString classText;       // the class entry selected there; empty when classes are off
    bool colourHelp = false; // the colour task showed its symbols (the setting was on)
    // The instant "Tamam" started the game, on the timer service's clock: the stopwatch counts
    // from it, not from the moment the first task screen has been built.
    std::optional<std::int64_t> startedAt;
    // The instant the last task stopped the stopwatch (never before the start).
    std::optional<std::int64_t> stoppedAt;
    // The Score, in hundredths: hundredthsBetween(startedAt, stoppedAt), set once by
    // Game::stopTime. What the stopwatch shows from the stop on, and what is recorded.
    qint64 time = 0;
    std::vector<TaskRun> tasks; // the timed tasks in the order they were shown
    // A finger played it: some input on a timed task came by touch.
    bool byTouch = false;

    // The stopwatch's time at `now`: the Score once stopped, the hundredths since the start
    // while counting, 0 before the start.
    qint64 timeAt(std::int64_t now) const {
        if (stoppedAt.has_value()) {
            return time;
        }
        return startedAt.has_value() ? hundredthsBetween(*startedAt, now) : 0;
    }
    bool isCounting() const { return startedAt.has_value() && !stoppedAt.has_value(); }

    // The task of that name, or null when it has not been shown.
    const TaskRun* task(const QString& taskName) const;
    TaskRun& taskNamed(const QString& taskName);
};

class Game : public QObject {
    Q_OBJECT
public:
    // The screens are built by their rows' factories, or by `screens` when it is given.
    Game(TimerService& timers, GameTable table, ScreenFactory screens = {},
         QObject* parent = nullptr);
    ~Game() override;

    TimerService& timers() const { return timers_; }
    // The one window; every screen is a layer of it.
    Stage& stage() const { return *stage_; }
    // The scale and design area for the stage's current size.
    const Geometry& geometry() const;

    Run& run() { return run_; }
    const Run& run() const { return run_; }

    GameTable table() const { return table_; }
    // The descriptions of the table's timed tasks, in the table's order: what the history and
    // the report are written for.
    TaskList tasks() const { return tasks_; }
    // The row of that screen, or null.
    const ScreenRow* rowOf(const QString& name) const;

    // The instant of the input being handled: input is taken with the clock as it stands.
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

    // Ends the program at once: no tick runs again, every screen goes, nothing is saved.
    void endProgram();
    bool hasEnded() const { return ended_; }
    // What ending does beyond that; the program quits the event loop, tests record it.
    void setQuitHandler(std::function<void()> quit) { quit_ = std::move(quit); }

    // The classes the entry screen offers, from the system setting (read once at start-up);
    // empty: classes are off, the list stays hidden and the run has no class.
    const QStringList& classes() const { return classes_; }
    void setClasses(QStringList classes) { classes_ = std::move(classes); }

    // Whether the colour task shows each colour's symbol on its chip and frame, from the system
    // setting (read once at start-up); the run records it.
    bool colourHelp() const { return run_.colourHelp; }
    void setColourHelp(bool on) { run_.colourHelp = on; }

    // The run's score book, which whoever makes the game gives it (see results/score_book.h):
    // held here for the screens, opaque to this layer.
    ScoreBook* scoreBook() const { return scoreBook_.get(); }
    void setScoreBook(std::shared_ptr<ScoreBook> book) { scoreBook_ = std::move(book); }

    // Runs `work` on a thread of its own; the step it returns then runs on this thread, unless
    // the program has ended by then. For file work, which may take seconds on a share.
    using Continuation = std::function<void()>;
    void runInBackground(std::function<Continuation()> work);
    // Tests: handles events until every background step has come back.
    void waitForBackground();

    // The entry screen's modal message box. Tests replace the exec step to inspect the box.
    void setMessageBoxRunner(std::function<void(QMessageBox&)> run) { runBox_ = std::move(run); }
    void showMessage(QWidget* parent, const QString& text, const QString& title);

signals:
    // The run's time has stopped: the Score is in the run.
    void timeStopped();
    // The first input by touch on a timed task: the run is played by touch.
    void playedByTouch();

private:
    void showStopwatchAbove(Screen* task, const ScreenRow& row);

    TimerService& timers_;
    GameTable table_;
    std::vector<TaskDescription> tasks_;
    ScreenFactory makeScreen_;
    std::unique_ptr<Stage> stage_;
    Run run_;
    QHash<QString, Screen*> screens_;
    QHash<QString, int> builds_;
    bool ended_ = false;
    std::function<void()> quit_;
    std::function<void(QMessageBox&)> runBox_;
    QStringList classes_;
    std::shared_ptr<ScoreBook> scoreBook_;
    struct Mailbox;
    std::shared_ptr<Mailbox> mailbox_;
    int background_ = 0;
};

} // namespace tik
