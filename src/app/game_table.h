// A game's table: the screens of a game in order, each with its factory and what the stopwatch
// does with it.
#pragma once

#include "rules/tasks.h"

#include <QString>
#include <span>
#include <string_view>

namespace tik {

class Game;
class Screen;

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
    // Builds the screen, named as the row says, handing it what it needs of the game.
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

} // namespace tik
