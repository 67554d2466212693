// Test clock: a clock that moves only when told to.
#pragma once

#include "timing/clock.h"

#include <cstdint>

namespace tik {

// A clock that moves only when told to.
class ManualClock final : public Clock {
public:
    std::int64_t nowMs() const override { return now_; }
    void set(std::int64_t ms) { now_ = ms; }

private:
    std::int64_t now_ = 0;
};

} // namespace tik
