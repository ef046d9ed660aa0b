#pragma once
// The machine's monotonic clock; sleeping is a real sleep, not a spin.

#include "console/platform.h"

namespace vt {

class SystemClock : public Clock {
  public:
    Micros now() override;
    void sleep_until(Micros t) override;
};

} // namespace vt
