/*
 * Finds the character set a locale name gives, and builds and interprets a cursor-position probe
 * for when it gives none. Nothing here talks to the terminal: the strings are returned for the
 * caller to send, question first and tidy_up last, because the restore needs the saved cursor.
 */
#include "console/terminal/charset.h"

#include <algorithm>
#include <cstdlib>

namespace vt {

namespace {

// The column the cursor reaches after e acute at column 1: one cell in UTF-8.
constexpr int kUtf8Col = 2;
// Cells the question may have written on: e acute as two characters.
constexpr int kQuestionCells = 2;

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return out;
}

} // namespace

NamedCharset charset_named_by(std::string_view name) {
    // language[_territory][.codeset][@modifier]
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return NamedCharset::none;
    std::string_view codeset = name.substr(dot + 1);
    // Drops a modifier, so "de_DE.ISO-8859-1@euro" leaves "ISO-8859-1"; without an '@' the whole
    // codeset stays.
    codeset = codeset.substr(0, codeset.find('@'));
    const std::string c = lower(codeset);
    if (c == "utf-8" || c == "utf8") return NamedCharset::utf8;
    return codeset.empty() ? NamedCharset::none : NamedCharset::other;
}

std::string locale_name_from_environment() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

namespace utf8_question {

std::string question() {
    // The literal is split because "\x1b7" would be read as one longer hex escape.
    return "\x1b"
           "7\x1b[B\r\xc3\xa9\x1b[6n";
}

bool decodes_utf8(const std::optional<int>& answered_col) {
    return !answered_col || *answered_col == kUtf8Col;
}

std::string tidy_up(const std::optional<int>& answered_col) {
    // Column 3 means two cells to blank, column 2 one; with no answer both are blanked.
    const int written =
        answered_col ? std::clamp(*answered_col - 1, 0, kQuestionCells) : kQuestionCells;
    return "\r" + std::string(static_cast<std::size_t>(written), ' ') + "\x1b" + "8";
}

} // namespace utf8_question

} // namespace vt
