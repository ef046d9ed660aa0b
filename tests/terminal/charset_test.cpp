// What the locale's name says of the terminal's character set.
#include "console/terminal/charset.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vt::testing {
namespace {

// The part after the dot decides, whatever its case and with or without the hyphen, and a modifier
// after the @ does not count. UTF-16 must come out as other, so matching on "UTF" alone would not
// do.
TEST(Charset, TheLocalesNameSaysUtf8OtherOrNothing) {
    const struct {
        const char* name;
        NamedCharset named;
    } cases[] = {
        {"en_US.UTF-8", NamedCharset::utf8},
        {"C.UTF-8", NamedCharset::utf8},
        {"C.utf8", NamedCharset::utf8},
        {"de_DE.Utf-8@euro", NamedCharset::utf8},
        {"nl_NL.UTF8", NamedCharset::utf8},
        {"en_US.ISO-8859-1", NamedCharset::other},
        {"ru_RU.KOI8-R", NamedCharset::other},
        {"en_US.UTF-16", NamedCharset::other},
        {"C", NamedCharset::none},
        {"POSIX", NamedCharset::none},
        {"", NamedCharset::none},
        {"en_US", NamedCharset::none},
        {"de_DE@euro", NamedCharset::none},
    };
    for (const auto& c : cases) EXPECT_EQ(charset_named_by(c.name), c.named) << c.name;
}

// An empty variable is passed over like an unset one: with LC_ALL empty, LC_CTYPE's en_US.UTF-8
// wins over LANG's C.
TEST(Charset, TheFirstLocaleVariableSetAndNotEmptyNamesIt) {
    const struct {
        std::optional<std::string> lc_all, lc_ctype, lang;
        const char* name;
    } cases[] = {
        {"C.UTF-8", "POSIX", "C", "C.UTF-8"},           {"", "en_US.UTF-8", "C", "en_US.UTF-8"},
        {std::nullopt, "", "POSIX", "POSIX"},           {"", "", "", ""},
        {std::nullopt, std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        // All three are set or unset in each pass, so the machine's own locale cannot show
        // through, and are put back when the pass ends.
        ScopedEnv all("LC_ALL", c.lc_all), ctype("LC_CTYPE", c.lc_ctype), lang("LANG", c.lang);
        EXPECT_EQ(locale_name_from_environment(), c.name);
    }
}

} // namespace
} // namespace vt::testing
