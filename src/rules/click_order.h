// ClickOrder: the number-order rule of `tek` and `cift`: tiles hit in the order 1..9.
#pragma once

#include "rules/outcome.h"

#include <cstdint>
#include <optional>

namespace tik {

class ClickOrder {
public:
    static constexpr int kTileCount = 9;

    // A hit (a click on `tek`, a double-click on `cift`) on tile `tile` (0 = the tile of 1) at
    // `at`: the expected tile is taken, any other is wrong and changes nothing.
    Outcome hit(int tile, std::int64_t at);

    // The tile that must be hit next; kTileCount once all are hit.
    int expected() const { return expected_; }
    bool done() const { return expected_ == kTileCount; }
    // The instant of the hit that completed the order.
    std::optional<std::int64_t> finishedAt() const { return finishedAt_; }

private:
    int expected_ = 0;
    std::optional<std::int64_t> finishedAt_;
};

} // namespace tik
