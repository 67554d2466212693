// Game: the one registry of screens, the chain's load-then-show, and ending the program.
#pragma once

#include "app/geometry.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QMessageBox;
class QWidget;

namespace tik {

class Game;
class ScoreBook;
class Screen;
class Stage;
class TimerService;

// Builds the screen of that name, or returns null; the program's list of screens.
using ScreenFactory = std::function<Screen*(const QString& name, Game& game)>;

// What later screens read off earlier ones, held for the run.
struct Run {
    QString name;      // as typed on the entry screen, set when "Tamam" starts the game
    QString classText; // the class entry selected there
    // The instant "Tamam" started the game, on the timer service's clock: the stopwatch counts
    // from it, not from the moment the first task screen has been built.
    std::optional<std::int64_t> startedAt;
    qint64 time = 0; // the stopwatch's time when it stopped, in hundredths: the Score
};

class Game : public QObject {
    Q_OBJECT
public:
    Game(TimerService& timers, ScreenFactory screens, QObject* parent = nullptr);
    ~Game() override;

    TimerService& timers() const { return timers_; }
    // The one window; every screen is a layer of it.
    Stage& stage() const { return *stage_; }
    // The scale and design area for the stage's current size.
    const Geometry& geometry() const;

    Run& run() { return run_; }
    const Run& run() const { return run_; }

    // Builds the screen hidden and runs its load step, the first time only.
    Screen* load(const QString& name);
    // Load, then show in front: the one way a screen is opened.
    Screen* open(const QString& name);
    // The screen if it has been loaded, otherwise null.
    Screen* find(const QString& name) const;
    template <class T> T* screen(const QString& name) const { return qobject_cast<T*>(find(name)); }
    // How many times a screen was built (never more than once).
    int buildCount(const QString& name) const { return builds_.value(name); }

    // Opens the entry screen.
    void start();

    // Ends the program at once: no tick runs again, every screen goes, nothing is saved.
    void endProgram();
    bool hasEnded() const { return ended_; }
    // What ending does beyond that; the program quits the event loop, tests record it.
    void setQuitHandler(std::function<void()> quit) { quit_ = std::move(quit); }

    // The folder that holds the program file (tests: a folder standing in for it).
    QString programFolder() const { return programFolder_; }
    void setProgramFolder(const QString& folder) { programFolder_ = folder; }

    // The run's score book, which the program makes (see results/score_book.h): held here for
    // the screens, opaque to this layer.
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

private:
    TimerService& timers_;
    ScreenFactory makeScreen_;
    std::unique_ptr<Stage> stage_;
    Run run_;
    QHash<QString, Screen*> screens_;
    QHash<QString, int> builds_;
    bool ended_ = false;
    std::function<void()> quit_;
    std::function<void(QMessageBox&)> runBox_;
    QString programFolder_;
    std::shared_ptr<ScoreBook> scoreBook_;
    struct Mailbox;
    std::shared_ptr<Mailbox> mailbox_;
    int background_ = 0;
};

} // namespace tik
