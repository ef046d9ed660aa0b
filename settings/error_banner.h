#pragma once
// The head every fatal screen and the first-run message share.

#include "console/console.h"

namespace vt {

// A blank line, the program's banner in bright white, a blank line; the colour
// stays bright white for the caller to change.
void print_error_banner(Console& console);

} // namespace vt
