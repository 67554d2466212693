// Clock: where the timer service reads the time, so that tests can drive it by hand.
#pragma once

#include <cstdint>

namespace tik {

// Milliseconds on a monotonic scale; only differences mean anything.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t nowMs() const = 0;
};

// The program's clock: std::chrono::steady_clock.
class SteadyClock final : public Clock {
public:
    std::int64_t nowMs() const override;
};

} // namespace tik
