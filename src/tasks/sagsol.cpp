// Digit-sort task `sagsol` (being built).
#include "tasks/sagsol.h"

namespace tik {

Sagsol::Sagsol(Game& game) : Screen(game, QStringLiteral("sagsol"), QColor(0xC0, 0xFF, 0xC0)) {}

} // namespace tik
