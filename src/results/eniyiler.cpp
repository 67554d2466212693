// Best list `eniyiler` (being built).
#include "results/eniyiler.h"

namespace tik {

Eniyiler::Eniyiler(Game& game) : Screen(game, QStringLiteral("eniyiler"), QColor(0xFF, 0xC0, 0xFF)) {}

} // namespace tik
