#pragma once
// Numbers from the configuration file are kept as doubles exactly as read and
// turned into whole numbers only where an operation needs one; and whole
// numbers as the PC prints them.

#include <cstdint>
#include <string>

namespace vt {

// Nearest whole number, a half going to the even neighbour (6.5 -> 6, 7.5 -> 8).
double round_half_even(double value);

// The whole number for a colour or a position: RunError 6 outside -32768..32767.
int to_whole(double value);

// The whole number for a timer period: RunError 6 outside the 32-bit signed range.
std::int32_t to_whole_long(double value);

// A number as the PC prints it: a sign position (blank or "-"), the digits and
// one trailing blank.
std::string number_text(long n);

} // namespace vt
