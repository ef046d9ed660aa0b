// The program as a distribution installs it: cmake --install into a fresh
// prefix, then the installed program is started on a terminal from another
// directory. It writes its configuration there on the first start, shows its
// menu on the next, and F5 runs the batch file through the interpreter
// installed in its libexec folder.

#include "console/testing/pty_harness.h"
#include "console/testing/temp_dir.h"
#include "tests/support/keys.h"
#include "tests/support/settings_files.h"
#include "tests/support/shell_quote.h"
#include "tests/support/stand_in_programs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vt::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
constexpr auto kPatience = 10s;

PtyOptions installed_program(const std::string& prefix, const TempDir& station) {
    PtyOptions options;
    options.path = prefix + "/bin/velotar";
    // The drivers are found in the station's directory; no COMSPEC: the
    // program's own interpreter runs the batch file.
    options.env = {{"COMSPEC", ""}, {"TERM", "xterm-256color"}};
    options.working_dir = station.path();
    return options;
}

bool screen_holds(const PtyHarness& pty, const std::string& text) {
    for (int row = 1; row <= pty.rows(); ++row)
        if (pty.row_cp437(row).find(text) != std::string::npos) return true;
    return false;
}

TEST(Installed, TheProgramStartsFromAnotherDirectoryAndRunsTheDriversThroughItsInterpreter) {
    TempDir station;
    const std::string prefix = station.path() + "/prefix";
    const std::string install = shell_quoted(VELOTAR_CMAKE_COMMAND) + " --install " +
                                shell_quoted(VELOTAR_BINARY_DIR) + " --prefix " +
                                shell_quoted(prefix) + " >install.log 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << read_file("install.log");

    for (const char* file :
         {"bin/velotar", "libexec/velotar/velotar-cmd", "share/man/man1/velotar.1.gz",
          "share/man/man1/velotar-cmd.1.gz", "share/man/man5/velotar.cfg.5.gz",
          "share/doc/velotar/README.md", "share/doc/velotar/LICENSE", "share/doc/velotar/copyright",
          "share/doc/velotar/changelog.gz"})
        EXPECT_TRUE(fs::exists(prefix + "/" + file)) << file;
    EXPECT_FALSE(fs::exists(prefix + "/bin/velotar-cmd")) << "the interpreter is not on PATH";

    {
        // The first start writes the default configuration and ends.
        PtyHarness first(installed_program(prefix, station));
        const auto status = first.wait_exit(kPatience);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->code, 0);
        EXPECT_TRUE(screen_holds(first, "VELOTAR.CFG is now created")) << first.output();
        EXPECT_TRUE(fs::exists("velotar.cfg"));
    }

    write_file("velotar.cfg", config_with(kNoWaiting));
    write_stand_in("tfpcx");
    write_stand_in("pctnc");
    PtyHarness pty(installed_program(prefix, station));
    const auto menu_shown = [&] { return screen_holds(pty, "F5Start TNC"); };
    ASSERT_TRUE(pty.wait_until(menu_shown, kPatience)) << pty.row_text(23);

    pty.send(xterm::kF5);
    ASSERT_TRUE(pty.wait_until([&] { return calls().size() == 3; }, kPatience))
        << read_file("calls.log");
    EXPECT_EQ(calls(), (std::vector<std::string>{"tfpcx|-PCOM2|-B1200|-BU800|-C0B|-Ftfpcx.ini",
                                                 "pctnc|COM:1|IRQ:4|BAUD:38400", "tfpcx|-u"}));
    ASSERT_TRUE(
        pty.wait_until([&] { return menu_shown() && !fs::exists("runpctnc.bat"); }, kPatience));

    pty.send(xterm::kF10);
    const auto status = pty.wait_exit(kPatience);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
}

} // namespace
} // namespace vt::testing
