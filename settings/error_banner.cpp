/*
 * Prints the shared banner on the caller's console, choosing colour 15 after the first blank line.
 */
#include "settings/error_banner.h"

#include "settings/credits.h"

namespace vt {

void print_error_banner(Console& console) {
    console.console_print("");
    console.console_color(15);
    console.console_print(kErrorBanner);
    console.console_print("");
}

} // namespace vt
