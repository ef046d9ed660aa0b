// The real program on a pseudo-terminal: the operator opens the PCTNC panel,
// steps its COM port, saves, and sees the new values in the menu and the file.
#include "console/testing/pty_harness.h"
#include "console/testing/temp_dir.h"
#include "tests/support/keys.h"
#include "tests/support/settings_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vt::testing {
namespace {

const std::string kProgram = VELOTAR_BINARY_DIR "/velotar";
// xterm's sequences

TEST(EditorOnATerminal, EditsSavesAndShowsAParameter) {
    ASSERT_TRUE(std::filesystem::exists(kProgram)) << "build the velotar target first";
    TempDir dir;
    write_file("velotar.cfg", config_with(kNoWaiting));
    const std::string stored =
        parameter_file_bytes({"2", "1200", "800", "10", "YES", "1", "4", "38400", "NO\xff"});
    write_file("velotar.dat", stored);

    PtyOptions options;
    options.path = kProgram;
    options.working_dir = dir.path();
    options.env = {{"TERM", "xterm-256color"}};
    PtyHarness term(options);
    const auto row_has = [&](int row, const std::string& text) {
        return term.row_cp437(row).find(text) != std::string::npos;
    };

    ASSERT_TRUE(
        term.wait_until([&] { return row_has(23, "F1Set PCTNC") && row_has(14, "NO"); }, kPatience))
        << term.row_text(23);

    term.send(xterm::kF1);
    ASSERT_TRUE(term.wait_until(
        [&] { return row_has(23, "UP/DOWN Move..") && term.cells_cp437(6, 24, 24) == "<"; },
        kPatience))
        << term.row_text(23) << "\n"
        << term.row_text(6);
    // COM "1" is the first port: "<" light red, ">" light green
    EXPECT_EQ(term.cell_fg_pc(6, 24), 12);
    EXPECT_EQ(term.cells_cp437(6, 38, 38), ">");
    EXPECT_EQ(term.cell_fg_pc(6, 38), 10);

    term.send(xterm::kRight);
    ASSERT_TRUE(term.wait_until(
        [&] { return term.cells_cp437(6, 27, 27) == "2" && term.cells_cp437(8, 27, 27) == "3"; },
        kPatience))
        << term.row_text(6) << "\n"
        << term.row_text(8);
    EXPECT_EQ(term.cell_fg_pc(6, 24), 10);
    EXPECT_EQ(read_file("velotar.dat"), stored); // nothing saved yet

    term.send(xterm::kF10);
    // the menu again, drawn from the file just written, without markers
    ASSERT_TRUE(term.wait_until(
        [&] {
            return row_has(23, "F1Set PCTNC") && term.cells_cp437(6, 27, 27) == "2" &&
                   term.cells_cp437(8, 27, 27) == "3" && term.cells_cp437(6, 24, 24) == " ";
        },
        kPatience))
        << term.row_text(23) << "\n"
        << term.row_text(6);
    EXPECT_EQ(read_file("velotar.dat"),
              parameter_file_bytes({"2", "1200", "800", "10", "YES", "2", "3", "38400", "NO\xff"}));

    term.send(xterm::kF10); // and quit
    const auto status = term.wait_exit(kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
}

} // namespace
} // namespace vt::testing
