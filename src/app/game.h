// Game: a game put together: the shell (the window and the program's end), the chain run from
// the game's table, and what the program hands the screens (the score book, the classes). Only
// whoever makes a game and the screens' factories know it; each screen is handed what it needs.
#pragma once

#include "app/chain.h"
#include "app/game_table.h"
#include "app/shell.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace tik {

class ScoreBook;
class TimerService;

// Builds the screen of that name, or returns null.
using ScreenFactory = std::function<Screen*(const QString& name, Game& game)>;

class Game {
public:
    // The screens are built by their rows' factories, or by `screens` when it is given.
    Game(TimerService& timers, GameTable table, ScreenFactory screens = {});

    Shell& shell() { return shell_; }
    Chain& chain() { return chain_; }
    TimerService& timers() const { return timers_; }

    // The classes the entry screen offers, from the system setting (read once at start-up);
    // empty: classes are off, the list stays hidden and the run has no class.
    const QStringList& classes() const { return classes_; }
    void setClasses(QStringList classes) { classes_ = std::move(classes); }

    // Whether the colour task shows each colour's symbol on its chip and frame, from the system
    // setting (read once at start-up); the run records it.
    bool colourHelp() const { return chain_.run().colourHelp; }
    void setColourHelp(bool on) { chain_.model().setColourHelp(on); }

    // The run's score book, which whoever makes the game gives it (main, the layout tool, the
    // tests' game; see storage/score_book.h), for the screens that record and list games;
    // opaque to this layer. A game without one is a mistake of the program.
    ScoreBook& scoreBook() const;
    void setScoreBook(std::shared_ptr<ScoreBook> book) { scoreBook_ = std::move(book); }

private:
    Screen* build(const QString& name);

    TimerService& timers_;
    ScreenFactory makeScreen_;
    QStringList classes_;
    std::shared_ptr<ScoreBook> scoreBook_;
    Shell shell_;
    Chain chain_;
};

} // namespace tik
