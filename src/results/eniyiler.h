// Best list `eniyiler` (being built).
#pragma once

#include "app/screen.h"

namespace tik {

class Eniyiler : public Screen {
    Q_OBJECT
public:
    explicit Eniyiler(Game& game);
};

} // namespace tik
