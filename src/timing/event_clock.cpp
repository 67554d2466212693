// Event clock: input events' timestamps mapped onto the service's clock, anchored by the least
// delayed event.
#include "timing/event_clock.h"

#include <algorithm>

namespace tik {

namespace {

constexpr std::uint64_t kLargest32 = 0xFFFFFFFFu;

} // namespace

std::int64_t EventClock::unwrapped(std::uint64_t timestamp) {
    std::int64_t value = 0;
    if (!stamped_) {
        value = static_cast<std::int64_t>(timestamp);
    } else if (timestamp <= kLargest32 && lastStamp_ <= kLargest32) {
        // A stamp of 32 bits is the last one moved on by the nearest step modulo 2^32: forward
        // across a wrap, or back for an event stamped just before it.
        const auto step = static_cast<std::int32_t>(static_cast<std::uint32_t>(timestamp) -
                                                    static_cast<std::uint32_t>(lastStamp_));
        value = lastUnwrapped_ + step;
    } else {
        value = lastUnwrapped_ +
                (static_cast<std::int64_t>(timestamp) - static_cast<std::int64_t>(lastStamp_));
    }
    stamped_ = true;
    lastStamp_ = timestamp;
    lastUnwrapped_ = value;
    return value;
}

std::int64_t EventClock::instantOf(std::uint64_t timestamp, std::int64_t now) {
    if (timestamp == 0) {
        return now;
    }
    const std::int64_t stamp = unwrapped(timestamp);
    const std::int64_t delay = now - stamp;
    offset_ = offset_.has_value() ? std::min(*offset_, delay) : delay;
    std::int64_t instant = stamp + *offset_;
    if (now - instant > kLongestDelayMs) {
        // Not a thread that was busy for a moment: the window system's clock jumped.
        offset_ = delay;
        instant = now;
    }
    if (last_.has_value()) {
        instant = std::max(instant, *last_);
    }
    instant = std::min(instant, now);
    last_ = instant;
    return instant;
}

} // namespace tik
