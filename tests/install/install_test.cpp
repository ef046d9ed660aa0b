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

#include <elf.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>

namespace vt::testing {
namespace {

namespace fs = std::filesystem;

PtyOptions installed_program(const std::string& prefix, const TempDir& station) {
    PtyOptions options;
    options.path = prefix + "/bin/velotar";
    // The drivers are found in the station's directory; no COMSPEC: the
    // program's own interpreter runs the batch file.
    options.env = {{"COMSPEC", ""}, {"TERM", "xterm-256color"}};
    options.working_dir = station.path();
    return options;
}

// cmake --install of the build into prefix, with the options given.
::testing::AssertionResult install_into(const std::string& prefix,
                                        const std::string& options = "") {
    const std::string install = shell_quoted(VELOTAR_CMAKE_COMMAND) + " --install " +
                                shell_quoted(VELOTAR_BINARY_DIR) + " --prefix " +
                                shell_quoted(prefix) + " " + options + " >install.log 2>&1";
    if (std::system(install.c_str()) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << read_file("install.log");
}

// Whether the ELF file has a symbol table (.symtab, which strip removes);
// nullopt when the file is no ELF file of this machine's byte order.
template <class Header, class Section>
std::optional<bool> has_symbol_table(const std::string& bytes) {
    Header header;
    if (bytes.size() < sizeof header) return std::nullopt;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (header.e_shentsize != sizeof(Section) ||
        header.e_shoff + header.e_shnum * sizeof(Section) > bytes.size())
        return std::nullopt;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Section section;
        std::memcpy(&section, bytes.data() + header.e_shoff + i * sizeof section, sizeof section);
        if (section.sh_type == SHT_SYMTAB) return true;
    }
    return false;
}

std::optional<bool> has_symbol_table(const std::string& path) {
    const std::string bytes = read_file(path);
    if (bytes.size() < EI_NIDENT || bytes.compare(0, SELFMAG, ELFMAG) != 0) return std::nullopt;
    if (bytes[EI_CLASS] == ELFCLASS64) return has_symbol_table<Elf64_Ehdr, Elf64_Shdr>(bytes);
    if (bytes[EI_CLASS] == ELFCLASS32) return has_symbol_table<Elf32_Ehdr, Elf32_Shdr>(bytes);
    return std::nullopt;
}

bool screen_holds(const PtyHarness& pty, const std::string& text) {
    for (int row = 1; row <= pty.rows(); ++row)
        if (pty.row_cp437(row).find(text) != std::string::npos) return true;
    return false;
}

TEST(Installed, TheProgramStartsFromAnotherDirectoryAndRunsTheDriversThroughItsInterpreter) {
    TempDir station;
    const std::string prefix = station.path() + "/prefix";
    ASSERT_TRUE(install_into(prefix));

    for (const char* file :
         {"bin/velotar", "libexec/velotar/velotar-cmd", "share/man/man1/velotar.1.gz",
          "share/man/man1/velotar-cmd.1.gz", "share/man/man5/velotar.cfg.5.gz",
          "share/doc/velotar/README.md", "share/doc/velotar/LICENSE", "share/doc/velotar/copyright",
          "share/doc/velotar/changelog.gz", "share/doc/velotar/examples/standin.asm"})
        EXPECT_TRUE(fs::exists(prefix + "/" + file)) << file;
    EXPECT_FALSE(fs::exists(prefix + "/bin/velotar-cmd")) << "the interpreter is not on PATH";
    for (const char* script : {"comspec-log", "comspec-dosbox", "tfpcx", "pctnc"}) {
        const auto perms =
            fs::status(prefix + "/share/doc/velotar/examples/" + script).permissions();
        EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none) << script << " is executable";
    }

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

// A plain install keeps the programs' symbols, for a debugger and for
// crash reports; --strip removes them, as a distribution's package does.
TEST(Installed, ThePlainInstallKeepsTheProgramsSymbolsAndStripRemovesThem) {
    TempDir dir;
    struct Case {
        const char* options;
        bool symbols;
    };
    for (const Case& c : {Case{"", true}, Case{"--strip", false}}) {
        SCOPED_TRACE(std::string("cmake --install ") + c.options);
        const std::string prefix = dir.path() + "/prefix" + (c.symbols ? "-plain" : "-strip");
        ASSERT_TRUE(install_into(prefix, c.options));
        for (const char* program : {"bin/velotar", "libexec/velotar/velotar-cmd"})
            EXPECT_EQ(has_symbol_table(prefix + "/" + program), std::optional<bool>(c.symbols))
                << program;
    }
}

// The README as installed names files of the source tree's folders, and
// links to them, relative to its own folder: each of them is installed. The
// parts about the source tree (building, tools/, tests) are not in it.
TEST(Installed, TheReadmeNamesOnlyFilesThatAreInstalled) {
    TempDir dir;
    const std::string prefix = dir.path() + "/prefix";
    ASSERT_TRUE(install_into(prefix));
    const std::string doc = prefix + "/share/doc/velotar/";
    const std::string readme = read_file(doc + "README.md");
    ASSERT_NE(readme.find("## Connecting real drivers"), std::string::npos) << readme;
    EXPECT_EQ(readme.find("source tree only"), std::string::npos);

    const std::regex relative_path(
        R"re((?:^|[\s`(\[])((?:docs|examples|tools|tests|bench|packaging|app|console|settings|screens|effects|editor|launch)/[A-Za-z0-9_./*-]*[A-Za-z0-9_*]))re");
    std::vector<std::string> named;
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), relative_path);
         it != std::sregex_iterator(); ++it)
        named.push_back((*it)[1].str());
    EXPECT_GE(named.size(), 5u) << "the pictures and the examples";
    for (const std::string& path : named) EXPECT_TRUE(fs::exists(doc + path)) << path;
}

// The example COMSPEC finds the interpreter from the installed program on
// PATH, and takes both ways the program calls it.
TEST(Installed, TheExampleComspecRunsBothBatchFilesThroughTheInstalledInterpreter) {
    TempDir station;
    const std::string prefix = station.path() + "/prefix";
    ASSERT_TRUE(install_into(prefix));
    write_stand_in("tfpcx");
    write_stand_in("pctnc");
    write_file("runpctnc.bat", "@Echo off\r\nTfpcx -u >Nul\r\n");
    write_file("extern.bat", "@Echo off\r\nPcTnc from F3\r\n");

    const std::string comspec = "env HOME=" + shell_quoted(station.path()) +
                                " PATH=" + shell_quoted(prefix + "/bin:/usr/bin:/bin") + " " +
                                shell_quoted(prefix + "/share/doc/velotar/examples/comspec-log");
    EXPECT_EQ(std::system((comspec + " /C runpctnc.bat >out.log 2>&1").c_str()), 0)
        << read_file("out.log");
    EXPECT_EQ(std::system((comspec + " /C 'call extern.bat' >out.log 2>&1").c_str()), 0)
        << read_file("out.log");
    EXPECT_EQ(calls(), (std::vector<std::string>{"tfpcx|-u", "pctnc|from|F3"}));
    EXPECT_EQ(read_file("last-runpctnc.bat"), read_file("runpctnc.bat"));
    EXPECT_EQ(read_file("last-extern.bat"), read_file("extern.bat"));
}

} // namespace
} // namespace vt::testing
