// Event clock: an input event's own timestamp (the window system's milliseconds) as an instant
// of the timer service's clock.
#pragma once

#include <cstdint>
#include <optional>

namespace tik {

// The window system stamps each input event when it happens, on a clock of its own; the event
// is handled later, by as much as the window's thread was busy. The offset between the two
// clocks is learned from the events themselves: the least delayed event seen so far anchors it
// (offset = the least of now − timestamp), so a busy thread only ever makes an event look late,
// never early, and its instant stays the moment it happened.
//
// An event's instant is its timestamp + the offset: never later than now, and never before the
// instant given to the stamped event before it. A timestamp of 0 (an event the program or a test
// made itself) is handled now and leaves the rest alone. Timestamps of 32 bits (X11, Wayland,
// Windows) are followed across their wrap. A mapped instant further back than
// kLongestDelayMs is taken for a clock that jumped: the event is handled now and anchors anew.
class EventClock {
public:
    static constexpr std::int64_t kLongestDelayMs = 5000;

    // The instant of an event stamped `timestamp` that is handled at `now`.
    std::int64_t instantOf(std::uint64_t timestamp, std::int64_t now);

private:
    // The timestamp on a scale without wraps.
    std::int64_t unwrapped(std::uint64_t timestamp);

    std::optional<std::int64_t> offset_;
    std::optional<std::int64_t> last_;
    std::uint64_t lastStamp_ = 0;
    std::int64_t lastUnwrapped_ = 0;
    bool stamped_ = false;
};

} // namespace tik
