#pragma once
// Whether the terminal decodes UTF-8. The locale's name says so where it
// names a character set, whether or not that locale is installed: the first
// non-empty of LC_ALL, LC_CTYPE and LANG, as the C library takes it. Where it
// names none (no locale, C, POSIX), the terminal is asked, once, at the
// start: one two-byte character is written and the cursor's position asked
// for. A terminal that decodes UTF-8 has moved one cell; any other has moved
// two. A terminal that does not answer in time is taken to decode UTF-8, as
// nearly every terminal does: only one that says otherwise gets the
// line-drawing stand-ins.

#include "console/platform.h"

#include <optional>
#include <string>
#include <string_view>

namespace vt {

enum class NamedCharset {
    utf8,  // UTF-8 (spelt UTF-8 or utf8, in any case)
    other, // another character set, the locale's own
    none,  // no character set named
};

// What a locale name such as "en_US.UTF-8", "de_DE.ISO-8859-1@euro" or "C"
// names.
NamedCharset charset_named_by(std::string_view locale_name);
// The locale name the C library takes for the character set.
std::string locale_name_from_environment();

namespace utf8_question {

// How long the terminal is given to answer, from the question on.
inline constexpr Micros kAnswerWait = 200000;

// The question. The cursor is saved and goes down a row (where the
// terminal has one: the answer then names a row past the first, which is
// never a key) to column 1, where e acute is written and the position
// asked for.
std::string question();
// Whether the terminal that gave this answer (none: no answer in time)
// decodes UTF-8.
bool decodes_utf8(const std::optional<int>& answered_col);
// What puts the terminal back as it was before the question: blanks over the
// cells written and the cursor restored.
std::string tidy_up(const std::optional<int>& answered_col);

} // namespace utf8_question

} // namespace vt
