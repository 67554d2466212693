// A game's table: the screens of a game in order, each with its factory and what the stopwatch
// does with it.
#pragma once

#include "model/flow_row.h"
#include "rules/tasks.h"

#include <QString>
#include <span>
#include <string_view>

namespace tik {

class Game;
class Screen;

// One row of a game's table: a screen, where it stands and what the stopwatch does with it; a
// timed task's row points at its task's description, and takes its name from there. The game
// model knows the row without its screen (flow()).
struct ScreenRow {
    using Place = FlowRow::Place;
    using Watch = FlowRow::Watch;

    std::string_view name;
    // Builds the screen, named as the row says, handing it what it needs of the game.
    Screen* (*make)(Game& game, const QString& name);
    Place place = Place::Chain;
    Watch watch = Watch::None;
    const TaskDescription* task = nullptr;

    bool isTask() const { return flow().isTask(); }
    // What the game model knows of the row.
    FlowRow flow() const { return {place, watch, task}; }
    // The name as the screen's objectName.
    QString screenName() const { return taskText(name); }
};

// The screens of a game, in order.
using GameTable = std::span<const ScreenRow>;

} // namespace tik
