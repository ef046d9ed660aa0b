#include "settings/config_file.h"

#include "console/text_file.h"
#include "settings/credits.h"
#include "settings/error_banner.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace vt {

namespace {

constexpr std::size_t kBoxWidth = 75;

// How a default line is laid out. The first 16 lines form a box: rules of "#",
// and lines whose text is padded with blanks up to the closing "#" in the last
// column. The lines below the box are written as they stand.
enum class Layout { plain, rule, boxed, title };

constexpr std::string_view kTitle = "# Velo-Tar v2.2 (Final)    Configfile   kleur/monochrome   ";
static_assert(kTitle.size() + kConfigCredit.size() + 3 == kBoxWidth);

// One line of velotar.cfg: its default text and, for a value line, the field it
// fills. A line with neither field is read whole and ignored.
struct ConfigLine {
    Layout layout;
    std::string_view text;
    double MenuConfig::*number = nullptr;
    std::string MenuConfig::*field_text = nullptr;
};

constexpr ConfigLine comment(std::string_view text, Layout layout = Layout::plain) {
    return {layout, text};
}
constexpr ConfigLine number_line(std::string_view text, double MenuConfig::*field) {
    return {Layout::plain, text, field, nullptr};
}
constexpr ConfigLine text_line(std::string_view text, std::string MenuConfig::*field) {
    return {Layout::plain, text, nullptr, field};
}

using M = MenuConfig;

// The file, line by line. Values are identified by their line alone, so this
// order is the file format.
constexpr std::array<ConfigLine, 49> kLines = {{
    comment("", Layout::rule),
    comment("#", Layout::boxed),
    comment(kTitle, Layout::title),
    comment("#", Layout::boxed),
    comment("#      Zet GEEN regels bij of haal er GEEN weg !!!!", Layout::boxed),
    comment("#", Layout::boxed),
    comment("#      Zwart   = 0        DonkerGrijs = 8", Layout::boxed),
    comment("#      Blauw   = 1        LichtBlauw  = 9", Layout::boxed),
    comment("#      Groen   = 2        LichtGroen  = 10  A", Layout::boxed),
    comment("#      Cyaan   = 3        LichtCyaan  = 11  B", Layout::boxed),
    comment("#      Rood    = 4        LichtRood   = 12  C", Layout::boxed),
    comment("#      Paars   = 5        LichtPaars  = 13  D", Layout::boxed),
    comment("#      Bruin   = 6        Geel        = 14  E", Layout::boxed),
    comment("#      LGrijs  = 7        Wit         = 15  F", Layout::boxed),
    comment("#                                           ^kleurecode voor S/R flag", Layout::boxed),
    comment("", Layout::rule),
    comment("#"),
    comment("# Kleur bovenstebalk text."),
    number_line("15", &M::title_fg),
    comment("# Kleur bovenstebalk achtergrond"),
    number_line("1", &M::title_bg),
    comment("# Kleur PCTNC/TFPCX status text"),
    number_line("0", &M::status_text_color),
    comment("# Kleur statuskaderlijn 1"),
    number_line("7", &M::frame_color_1),
    comment("# Kleur statuskaderlijn 2"),
    number_line("8", &M::frame_color_2),
    comment("# Kleur COMpoort/BAUDrate/IRQseting text in statuskader"),
    number_line("3", &M::label_color),
    comment("# Kleur parameters in statuskader"),
    number_line("15", &M::value_color),
    comment("# Kleur voorgrond optietext F-keys"),
    number_line("0", &M::fkey_fg),
    comment("# Kleur achtergrond optietext F-keys"),
    number_line("3", &M::fkey_bg),
    comment("# Kleur S/R flag rechtsboven (kleurcode zie boven!)"),
    text_line("B", &M::sr_flag_color),
    comment("# Timer autostart F5 in seconden  (0=UIT |  tussen 1 en 80000)"),
    number_line("15", &M::autostart_seconds),
    comment("# Delay time van LED-jes toetsenbord  (286=10 / P75=45 / P200=100)"),
    number_line("100", &M::led_delay),
    comment("# Delay time weg scrollen van beeld  (286=100 / P75=800 / P200=3000)"),
    number_line("3000", &M::scroll_delay),
    comment("#"),
    comment("# Hier kan men een EXTERN programma aangeven die met de functie"),
    comment("# [F3 DOS Shell] gestart word!   Bv: NC.EXE  (Norton commander)"),
    text_line("Command.com", &M::external_program),
    comment("#"),
    text_line("", &M::escape_keyword),
}};

std::string boxed(std::string text) {
    text.resize(kBoxWidth - 1, ' ');
    text.push_back('#');
    return text;
}

std::string default_line(const ConfigLine& line) {
    switch (line.layout) {
    case Layout::rule:
        return std::string(kBoxWidth, '#');
    case Layout::boxed:
        return boxed(std::string(line.text));
    case Layout::title:
        return boxed(std::string(line.text) + std::string(kConfigCredit));
    case Layout::plain:
        break;
    }
    return std::string(line.text);
}

} // namespace

bool read_config(MenuConfig& config) {
    // Each line is consumed the way its kind reads it: a value line that holds
    // more than its value leaves the rest to be taken as the next line.
    MenuConfig read;
    InputFile file(kConfigFileName);
    for (const ConfigLine& line : kLines) {
        if (line.number != nullptr) {
            read.*line.number = file.read_field_number();
        } else if (line.field_text != nullptr) {
            read.*line.field_text = file.read_field_text();
        } else {
            file.read_line();
        }
    }
    file.close();
    config = std::move(read);
    return !config.sr_flag_color.empty();
}

std::string default_config_text() {
    std::string text;
    for (const ConfigLine& line : kLines) {
        text += default_line(line);
        text += "\r\n";
    }
    return text;
}

void write_default_config(Console& console) {
    // Whole or not at all: a first start that fails halfway (a full disk)
    // leaves no velotar.cfg behind, so the next start writes it afresh. One
    // that appeared meanwhile is the operator's and is kept.
    AtomicFileWriter file(kConfigFileName);
    for (const ConfigLine& line : kLines) file.write_line(default_line(line));
    file.commit(AtomicFileWriter::Existing::keep);

    print_error_banner(console);
    console.console_color(7, 0);
    console.console_print("VELOTAR.CFG is now created, please configure first and start again!");
    console.end_program(ExitStatus::success);
}

} // namespace vt
