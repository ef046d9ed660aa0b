#pragma once
// Fixed texts that carry the program's name and credits.

#include <string_view>

namespace vt {

// Heads every fatal screen and the message after the default configuration
// file has been written: 58 characters.
inline constexpr std::string_view kErrorBanner =
    "VELO-TAR v2.2  (Final)        (c) 2026 VELO-TAR developers";
static_assert(kErrorBanner.size() == 58);

// The credit in the title line of the default velotar.cfg (columns 60 to 72).
inline constexpr std::string_view kConfigCredit = "VELO-TAR devs";
static_assert(kConfigCredit.size() == 13);

// The credit in the title line of velotar.dat (columns 35 to 49).
inline constexpr std::string_view kParameterCredit = "VELO-TAR makers";
static_assert(kParameterCredit.size() == 15);

} // namespace vt
