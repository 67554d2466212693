// ClickOrder: the expected tile advances on a hit in order; a hit out of order is wrong.
#include "rules/click_order.h"

namespace tik {

Outcome ClickOrder::hit(int tile) {
    if (tile != expected_) {
        return Outcome::Wrong;
    }
    ++expected_;
    if (expected_ != kTileCount) {
        return Outcome::Accepted;
    }
    return Outcome::Done;
}

} // namespace tik
