#pragma once
// The functions of libvterm the emulator calls, reached through one table.
// Only a running command needs them: where the build asks for it
// (VELOTAR_VTERM_ON_DEMAND) the library is loaded at the first call of
// libvterm(), so that the menu's start neither maps nor relocates it; other
// builds link it as usual and the table holds the linked functions.

#include <vterm.h>

namespace vt {

#define VELOTAR_VTERM_FUNCTIONS(X)                                                                 \
    X(vterm_new)                                                                                   \
    X(vterm_free)                                                                                  \
    X(vterm_set_utf8)                                                                              \
    X(vterm_output_set_callback)                                                                   \
    X(vterm_input_write)                                                                           \
    X(vterm_keyboard_key)                                                                          \
    X(vterm_keyboard_unichar)                                                                      \
    X(vterm_obtain_state)                                                                          \
    X(vterm_state_reset)                                                                           \
    X(vterm_state_set_callbacks)                                                                   \
    X(vterm_state_get_cursorpos)                                                                   \
    X(vterm_state_convert_color_to_rgb)

struct VtermLibrary {
#define VELOTAR_VTERM_POINTER(name) decltype(&::name) name = nullptr;
    VELOTAR_VTERM_FUNCTIONS(VELOTAR_VTERM_POINTER)
#undef VELOTAR_VTERM_POINTER
};

// The library's functions; loaded at the first call where the build loads
// it on demand. A library that cannot be loaded, or lacks one of them,
// raises RunError 5 (illegal function call), as a command that cannot be
// started does; the next call tries again.
const VtermLibrary& libvterm();

} // namespace vt
