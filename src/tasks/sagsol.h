// Digit-sort task `sagsol` (being built).
#pragma once

#include "app/screen.h"

namespace tik {

class Sagsol : public Screen {
    Q_OBJECT
public:
    explicit Sagsol(Game& game);
};

} // namespace tik
