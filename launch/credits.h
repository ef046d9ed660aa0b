#pragma once
// The credit that closes the banner the terminal-mode start script echoes.

#include <string_view>

namespace vt {

// Columns 67 to 80 of the 80-character banner line: 14 characters.
inline constexpr std::string_view kBannerCredit = "VELO-TAR devs.";
static_assert(kBannerCredit.size() == 14);

} // namespace vt
