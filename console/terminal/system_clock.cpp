#include "console/terminal/system_clock.h"

#include <time.h>

#include <cerrno>

namespace vt {

Micros SystemClock::now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<Micros>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void SystemClock::sleep_until(Micros t) {
    timespec until{};
    until.tv_sec = static_cast<time_t>(t / 1000000);
    until.tv_nsec = static_cast<long>(t % 1000000) * 1000;
    // A signal (a resize, say) cuts the sleep short: sleep on to the end.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

} // namespace vt
