// Result screen `bitis` (being built).
#pragma once

#include "app/screen.h"

namespace tik {

class Bitis : public Screen {
    Q_OBJECT
public:
    explicit Bitis(Game& game);
};

} // namespace tik
