#pragma once
// Flags shared between subsystems; owned by the application object.

namespace vt {

struct SharedFlags {
    // Makes the LED animation run until Escape instead of five rounds. Set by
    // the greetings screen, cleared by every start-up pass and every wipe.
    bool led_until_escape = false;
};

} // namespace vt
