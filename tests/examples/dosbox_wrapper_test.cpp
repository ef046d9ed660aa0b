// The DOSBox wrapper of examples/ with the real program: F5 hands
// runpctnc.bat to comspec-dosbox, DOSBox runs it without a window or sound,
// and the DOS stand-in drivers built from standin.asm note the command tail
// DOS gave them in DRIVERS.LOG. DOSBox drops the blanks before a redirection,
// so words are compared: each driver gets the words of its batch line, less
// the redirection. The wrapper's serial ports are left unmapped: a COM port
// cannot be tried without a serial line to a TNC.

#include "console/testing/pty_harness.h"
#include "console/testing/temp_dir.h"
#include "tests/support/case_names.h"
#include "tests/support/crlf.h"
#include "tests/support/keys.h"
#include "tests/support/settings_files.h"
#include "tests/support/shell_quote.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace vt::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kProgram = VELOTAR_BINARY_DIR "/velotar";
const std::string kExamples = VELOTAR_SOURCE_DIR "/examples";
// DOSBox starts in well under a second, but a loaded machine may take long.
constexpr auto kDosboxPatience = 90s;

bool on_path(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

using Words = std::vector<std::string>;

Words words_of(const std::string& line) {
    std::istringstream in(line);
    Words words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// What a driver of the batch file must get: its name, as the stand-in knows
// it, and the words after it, less any redirection.
std::vector<Words> driver_lines(const std::vector<std::string>& batch) {
    std::vector<Words> drivers;
    for (const std::string& line : batch) {
        Words words = words_of(line);
        if (words.empty() || (lower(words[0]) != "tfpcx" && lower(words[0]) != "pctnc")) continue;
        words[0] = lower(words[0]);
        std::erase_if(words, [](const std::string& w) { return w[0] == '>' || w[0] == '<'; });
        drivers.push_back(words);
    }
    return drivers;
}

// DOSBox names the file it creates in capitals.
std::string driver_log() {
    for (const auto& entry : fs::directory_iterator("."))
        if (lower(entry.path().filename().string()) == "drivers.log")
            return read_file(entry.path().string());
    return "";
}

std::vector<Words> logged_calls() {
    std::vector<Words> calls;
    for (const std::string& line : split_crlf(driver_log())) calls.push_back(words_of(line));
    return calls;
}

const std::vector<std::pair<std::string, std::string>> kHeadless{{"SDL_VIDEODRIVER", "dummy"},
                                                                 {"SDL_AUDIODRIVER", "dummy"}};

struct DosboxCase {
    const char* name;
    FileLines parameters; // lines of velotar.dat
};
void PrintTo(const DosboxCase& c, std::ostream* os) {
    *os << c.name;
}

class DosboxWrapper : public ::testing::TestWithParam<DosboxCase> {};

TEST_P(DosboxWrapper, EachDriverGetsTheWordsOfItsBatchLineWithoutTheRedirection) {
    for (const char* tool : {"dosbox", "nasm"})
        if (!on_path(tool))
            GTEST_SKIP() << tool << " is not installed (tools/setup-deps installs it)";
    TempDir station;
    for (const char* name : {"tfpcx", "pctnc"}) {
        const std::string build = std::string("nasm -f bin -DNAME=\"'") + name + "'\" -o " +
                                  lower(name) + ".com " + shell_quoted(kExamples + "/standin.asm") +
                                  " >nasm.log 2>&1";
        ASSERT_EQ(std::system(build.c_str()), 0) << read_file("nasm.log");
    }
    // DOSBox keeps its own settings in $HOME; the station's directory is it.
    const std::string probe = "HOME=. SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 "
                              "dosbox -c exit >probe.log 2>&1";
    if (std::system(probe.c_str()) != 0)
        GTEST_SKIP() << "DOSBox cannot run here:\n" << read_file("probe.log");

    write_file("velotar.cfg", config_with(kNoWaiting));
    write_file("velotar.dat", parameters_with(GetParam().parameters));
    // The COMSPEC keeps a copy of the batch file, then is the wrapper.
    write_file("comspec", "#!/bin/sh\ncp runpctnc.bat seen.bat\nexec " +
                              shell_quoted(kExamples + "/comspec-dosbox") + " \"$@\"\n");
    fs::permissions("comspec", fs::perms::owner_all);

    PtyOptions options;
    options.path = kProgram;
    options.env = kHeadless;
    options.env.insert(options.env.end(), {{"COMSPEC", station.path() + "/comspec"},
                                           {"HOME", station.path()},
                                           {"TERM", "xterm-256color"},
                                           {"VELOTAR_COM1", ""},
                                           {"VELOTAR_COM2", ""},
                                           {"VELOTAR_COM3", ""},
                                           {"VELOTAR_COM4", ""}});
    options.working_dir = station.path();
    PtyHarness program(options);
    const auto menu_shown = [&] {
        return program.row_cp437(23).find("F5Start TNC") != std::string::npos &&
               program.row_cp437(19).find("actief") == std::string::npos;
    };
    ASSERT_TRUE(program.wait_until(menu_shown)) << program.row_text(23);

    program.send(xterm::kF5);
    ASSERT_TRUE(program.wait_until([&] { return fs::exists("seen.bat"); }));
    ASSERT_TRUE(program.wait_until([&] { return menu_shown() && !fs::exists("runpctnc.bat"); },
                                   kDosboxPatience))
        << program.row_text(19) << "\n"
        << read_file("dosbox.log");
    program.send(xterm::kF10);
    const auto status = program.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);

    const std::vector<std::string> batch = split_crlf(read_file("seen.bat"));
    const std::vector<Words> expected = driver_lines(batch);
    ASSERT_EQ(expected.size(), 3u) << read_file("seen.bat");
    EXPECT_EQ(logged_calls(), expected) << driver_log() << "\n" << read_file("dosbox.log");
    std::cout << "DRIVERS.LOG written in DOSBox:\n" << driver_log();
}

INSTANTIATE_TEST_SUITE_P(Parameters, DosboxWrapper,
                         ::testing::Values(DosboxCase{"AsShipped", {}},
                                           DosboxCase{"TerminalModeOtherPortsNoIniFile",
                                                      {{8, "4"},
                                                       {9, "9600"},
                                                       {12, "NO\xff"},
                                                       {13, "3"},
                                                       {14, "5"},
                                                       {15, "115200"},
                                                       {16, "YES"}}}),
                         CaseName());

} // namespace
} // namespace vt::testing
