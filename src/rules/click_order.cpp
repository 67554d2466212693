// ClickOrder: the expected tile advances on a hit in order; a hit out of order is wrong.
#include "rules/click_order.h"

namespace tik {

Outcome ClickOrder::hit(int tile, std::int64_t at) {
    if (tile != expected_) {
        return Outcome::Wrong;
    }
    ++expected_;
    if (expected_ != kTileCount) {
        return Outcome::Accepted;
    }
    finishedAt_ = at;
    return Outcome::Done;
}

} // namespace tik
