// ClickOrder: the number-order rule of `tek` and `cift`: tiles hit in the order 1..9.
#pragma once

#include "rules/outcome.h"

namespace tik {

class ClickOrder {
public:
    static constexpr int kTileCount = 9;

    // A hit (a click on `tek`, a double-click on `cift`) on tile `tile` (0 = the tile of 1): the
    // expected tile is taken, any other is wrong and changes nothing.
    Outcome hit(int tile);

    // The tile that must be hit next; kTileCount once all are hit.
    int expected() const { return expected_; }
    bool done() const { return expected_ == kTileCount; }

private:
    int expected_ = 0;
};

} // namespace tik
