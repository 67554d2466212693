// Clock: the monotonic clock the program runs on.
#include "timing/clock.h"

#include <chrono>

namespace tik {

std::int64_t SteadyClock::nowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace tik
