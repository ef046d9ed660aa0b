#include "console/numbers.h"

#include "console/run_error.h"

#include <cmath>
#include <string>

namespace vt {

double round_half_even(double value) {
    if (!std::isfinite(value)) return value;
    const double lower = std::floor(value);
    const double diff = value - lower;
    if (diff < 0.5) return lower;
    if (diff > 0.5) return lower + 1.0;
    // Halving is exact, so lower is even where its half is whole; said so
    // without fmod, the one function the program would load the maths
    // library for.
    return std::floor(lower / 2.0) * 2.0 == lower ? lower : lower + 1.0;
}

int to_whole(double value) {
    const double r = round_half_even(value);
    if (!(r >= -32768.0 && r <= 32767.0)) throw RunError(error_code::overflow);
    return static_cast<int>(r);
}

std::int32_t to_whole_long(double value) {
    const double r = round_half_even(value);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw RunError(error_code::overflow);
    return static_cast<std::int32_t>(r);
}

std::string number_text(long n) {
    std::string text = n < 0 ? "-" : " ";
    text += std::to_string(n < 0 ? 0UL - static_cast<unsigned long>(n) : n);
    text += ' ';
    return text;
}

} // namespace vt
