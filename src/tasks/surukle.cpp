// Colour-drag task `surukle` (being built).
#include "tasks/surukle.h"

namespace tik {

Surukle::Surukle(Game& game) : Screen(game, QStringLiteral("surukle"), QColor(0xFF, 0xE0, 0xC0)) {}

} // namespace tik
