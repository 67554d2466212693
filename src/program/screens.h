// The program's screens: the one table of a game, the one place that knows every screen class.
#pragma once

#include "app/game.h"

#include <QString>
#include <QStringList>

namespace tik {

class Game;
class Screen;

// The screens of a game in order, each with its factory and what the stopwatch does above it;
// the stopwatch last.
GameTable gameTable();

// Every screen's name, in the order of the table; the stopwatch last.
QStringList screenNames();

} // namespace tik
