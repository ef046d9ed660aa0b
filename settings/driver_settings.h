#pragma once
// The nine start parameters of the two drivers, as texts exactly as stored in
// velotar.dat: trailing blanks and byte 255 are part of a value, and there is
// no numeric form.

#include <string>

namespace vt {

struct DriverSettings {
    std::string tfpcx_com;
    std::string tfpcx_baud;
    std::string tfpcx_buffers;
    std::string tfpcx_channels;
    std::string tfpcx_ini;
    std::string pctnc_com;
    std::string pctnc_irq;
    std::string pctnc_baud;
    std::string terminal_mode;
};

// The one text that counts as yes, compared whole and byte for byte.
inline bool is_yes(const std::string& value) {
    return value == "YES";
}

} // namespace vt
