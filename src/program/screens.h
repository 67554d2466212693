// The program's screens by name: the one place that knows every screen class.
#pragma once

#include <QString>
#include <QStringList>

namespace tik {

class Game;
class Screen;

// Builds the screen of that name, or returns null for an unknown name.
Screen* createScreen(const QString& name, Game& game);

// Every screen's name, in the order of the chain; the stopwatch last.
QStringList screenNames();

} // namespace tik
