// Colour-drag task `surukle` (being built).
#pragma once

#include "app/screen.h"

namespace tik {

class Surukle : public Screen {
    Q_OBJECT
public:
    explicit Surukle(Game& game);
};

} // namespace tik
