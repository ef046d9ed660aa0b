/*
 * Builds the DOS batch scripts as lists of lines, without writing or running them. Both driver
 * scripts have the same core: the Tfpcx command, then PcTnc, then Tfpcx again with -u. The helpers
 * build the first two commands without an ending, so each script chooses its own: redirection, the
 * terminal word or a plain blank.
 */
#include "launch/start_scripts.h"

#include "launch/credits.h"

namespace vt {

namespace {

// The suffixes bring their own leading blank, so they can be appended straight to a parameter.
constexpr std::string_view kNul = " >Nul";
constexpr std::string_view kIniOption = " -Ftfpcx.ini";
constexpr std::string_view kTerm = " Term";
constexpr char kRuleChar = '\xC4';
constexpr int kRuleWidth = 78;

std::string ini_option(const DriverSettings& settings) {
    return std::string(is_yes(settings.tfpcx_ini) ? kIniOption : "");
}

// The TFPCX load line up to its ending: port, baud rate, buffers, the S/R
// flag colour after -C0 and the INI option.
std::string tfpcx_line(const DriverSettings& settings, const MenuConfig& config) {
    // Port 1, 1200 baud, 20 buffers, colour B and the INI option on give "Tfpcx -PCOM1 -B1200
    // -BU20 -C0B -Ftfpcx.ini".
    return "Tfpcx -PCOM" + settings.tfpcx_com + " -B" + settings.tfpcx_baud + " -BU" +
           settings.tfpcx_buffers + " -C0" + config.sr_flag_color + ini_option(settings);
}

// The PCTNC line up to its ending.
std::string pctnc_line(const DriverSettings& settings) {
    return "PcTnc COM:" + settings.pctnc_com + " IRQ:" + settings.pctnc_irq +
           " BAUD:" + settings.pctnc_baud;
}

} // namespace

std::string terminal_rule() {
    // The parentheses matter: braces would make a string of two characters, the first with code
    // 78.
    return std::string(kRuleWidth, kRuleChar);
}

std::string terminal_banner_line() {
    std::string line = "Echo    VELO-TAR v2.2  (Final)            TERMINAL MODE           ";
    line += kBannerCredit;
    return line;
}

std::vector<std::string> driver_start_script(const DriverSettings& settings,
                                             const MenuConfig& config) {
    const bool terminal = is_yes(settings.terminal_mode);
    std::vector<std::string> lines;
    lines.push_back("@Echo off");
    lines.push_back(tfpcx_line(settings, config) + std::string(kNul));
    if (terminal) {
        const std::string echoed_rule = "Echo " + terminal_rule();
        lines.push_back(echoed_rule);
        lines.push_back(terminal_banner_line());
        lines.push_back(echoed_rule);
        // The dot makes Echo print an empty line; without it the command reports whether echoing
        // is on.
        lines.push_back("Echo.");
    }
    lines.push_back(pctnc_line(settings) + std::string(terminal ? kTerm : kNul));
    // Batch lines run in order, so this one waits until PcTnc has ended.
    lines.push_back("Tfpcx -u" + std::string(kNul));
    lines.push_back("Echo.");
    lines.push_back("");
    return lines;
}

std::vector<std::string> verbose_start_script(const DriverSettings& settings,
                                              const MenuConfig& config) {
    const bool terminal = is_yes(settings.terminal_mode);
    std::vector<std::string> lines;
    lines.push_back("@Echo off");
    if (terminal) lines.push_back("Cls");
    lines.push_back("Echo.");
    lines.push_back(tfpcx_line(settings, config) + " ");
    lines.push_back(pctnc_line(settings) + std::string(terminal ? kTerm : "") + " ");
    lines.push_back("Tfpcx -u");
    lines.push_back("Echo.");
    lines.push_back("Echo.");
    lines.push_back("Pause");
    lines.push_back("");
    return lines;
}

std::vector<std::string> shell_script(const MenuConfig& config) {
    // With an empty program name the middle line is blank and the script only clears the screen.
    return {"@Echo off", "cls", config.external_program, "cls"};
}

} // namespace vt
