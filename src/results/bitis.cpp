// Result screen `bitis` (being built).
#include "results/bitis.h"

namespace tik {

Bitis::Bitis(Game& game) : Screen(game, QStringLiteral("bitis"), QColor(0xC0, 0xC0, 0xFF)) {}

} // namespace tik
