/*
 * Sorts the command line into one of four actions and turns it into written text and an exit code.
 * read_arguments only classifies and writes nothing; answer_arguments calls it, prints the
 * matching text and returns the code, or returns no value so that the caller goes on to the menu.
 */
#include "app/arguments.h"

#include <cstdio>
#include <string_view>

namespace vt {

namespace {

// The key list repeats by hand what key_rows() in app/main_loop.cpp binds, so a change there needs
// one here.
constexpr std::string_view kUsage =
    "Usage: velotar [-h | --help | --version]\n"
    "\n"
    "The start menu of a packet-radio station: it keeps the start parameters of\n"
    "the drivers PCTNC and TFPCX, shows them in two panels, lets you change and\n"
    "save them, and starts the drivers with one key or by itself after a\n"
    "countdown. Run it without arguments in a terminal of at least 80x24.\n"
    "\n"
    "Files, in the current directory:\n"
    "  velotar.cfg  the menu's settings; written with defaults on the first\n"
    "               start, which then ends: edit it and start again\n"
    "  velotar.dat  the drivers' start parameters, saved by the editor\n"
    "\n"
    "Keys: F1/F2 edit the PCTNC/TFPCX parameters (arrows step, F10 saves,\n"
    "Escape cancels), F3 DOS shell, F5 start the drivers, Shift+F5 start them\n"
    "with their output shown, F8 greetings, F10 quit.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Manual: man velotar, man 5 velotar.cfg, man velotar-cmd\n"
    "If the terminal keeps F1 or F10: \"Keys the terminal keeps\" in man velotar.\n";

// VELOTAR_VERSION has to expand to a string literal, since it is joined with its neighbours at
// compile time.
constexpr std::string_view kVersion = "velotar (VELO-TAR) " VELOTAR_VERSION "\n";

// The flush is part of the check: the stream may only buffer the text, and a full disk would then
// show no error in fwrite.
bool write_all(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
           std::fflush(stream) == 0;
}

} // namespace

// The count leaves out the program's name. Two arguments are wrong usage even when each alone is a
// valid question, as in "--help --version".
ArgumentsAction read_arguments(int count, const char* const* args) {
    if (count <= 0) return ArgumentsAction::run;
    if (count > 1) return ArgumentsAction::wrong_usage;
    const std::string_view arg = args[0];
    if (arg == "-h" || arg == "--help") return ArgumentsAction::show_help;
    if (arg == "--version") return ArgumentsAction::show_version;
    return ArgumentsAction::wrong_usage;
}

std::string_view usage_text() {
    return kUsage;
}

std::string_view version_text() {
    return kVersion;
}

std::optional<int> answer_arguments(int argc, const char* const* argv) {
    // With argc 0 there is no program name to step over, so the count stays 0 and the menu starts.
    switch (read_arguments(argc > 0 ? argc - 1 : 0, argv + (argc > 0 ? 1 : 0))) {
    case ArgumentsAction::run:
        return std::nullopt;
    case ArgumentsAction::show_help:
        return write_all(stdout, kUsage) ? 0 : 1;
    case ArgumentsAction::show_version:
        return write_all(stdout, kVersion) ? 0 : 1;
    case ArgumentsAction::wrong_usage:
        break;
    }
    // A mistake: the usage where the user sees it, even with the output
    // redirected, and a status that scripts notice. It names the first
    // argument that is wrong: after a question alone, the one that follows.
    const bool question_first =
        argc > 2 && read_arguments(1, argv + 1) != ArgumentsAction::wrong_usage;
    // argc is at least 2 here, so argv[1] exists. "velotar --help x" has argc 3 and a valid first
    // question, so it names x from argv[2]; "velotar x --help" names x from argv[1].
    std::fprintf(stderr, "velotar: unexpected argument '%s'\n\n", argv[question_first ? 2 : 1]);
    write_all(stderr, kUsage);
    return 2;
}

} // namespace vt
