#pragma once
// Fixed texts that carry the program's name and credits.

#include <string_view>

namespace vt {

// Heads every fatal screen and the message after the default configuration
// file has been written: 58 characters.
inline constexpr std::string_view kErrorBanner =
    "VELO-TAR v2.2  (Final)        (c) 2026 VELO-TAR developers";
static_assert(kErrorBanner.size() == 58);

} // namespace vt
