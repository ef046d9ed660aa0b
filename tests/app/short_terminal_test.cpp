// The whole program on a terminal of 80x24, headless: its screen goes through
// the real presenter into an emulated terminal of 24 rows, which shows rows 1
// to 24 of the PC screen, title bar included, and rows 2 to 25 from the moment
// a command or the notice over its screen uses row 25 until the next start-up
// pass draws the main screen.
#include "app/size_notice.h"
#include "console/terminal/capabilities.h"
#include "console/terminal/output.h"
#include "console/terminal/presenter.h"
#include "console/testing/pty_harness.h"
#include "settings/parameter_file.h"
#include "tests/support/case_names.h"
#include "tests/support/keys.h"
#include "tests/support/program_run.h"
#include "tests/support/screen_differences.h"
#include "tests/support/settings_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::testing {
namespace {

constexpr int kShortRows = 24;

// Each write straight into the emulated terminal.
struct FeedingOutput : TerminalOutput {
    TerminalEmulator term{kShortRows, kCols};
    std::function<void()> after_write;
    void write(std::string_view bytes) override {
        term.feed(std::string(bytes));
        if (after_write) after_write();
    }
};

struct ShortTerminalRun {
    TempDir dir;
    Headless platform;
    FeedingOutput out;
    MenuSizeNotice notice;
    TerminalPresenter presenter{out, xterm_capabilities(), TerminalSize{kShortRows, kCols}, notice};
    WatchedKeys keys{platform.keys};
    App app{Platform{platform.clock, keys, presenter, platform.leds, platform.commands}};

    explicit ShortTerminalRun(const std::string& config = config_with(kNoWaiting)) {
        write_file("velotar.cfg", config);
        write_file("velotar.dat", parameter_file_text(default_settings()));
    }
    const ScreenModel& model() { return app.console().model(); }
    // How the terminal differs from the model's rows from first on, and
    // from its cursor; "" when it shows them exactly.
    std::string differs_from_rows(int first) {
        const ScreenModel& m = model();
        const CursorPos cursor{std::clamp(m.row() - (first - 1), 1, kShortRows),
                               std::min(m.col(), kCols)};
        return view_differences(out.term, m.cells(), first, kShortRows, cursor);
    }
    // The keys a second apart, until the program waits for one more.
    void go(const std::vector<std::string>& typed) {
        for (const std::string& key : typed) platform.keys.then(key, 1'000'000);
        EXPECT_THROW(app.run(), ScriptExhausted);
    }
};

// The program's own screens never write on row 25: at every key they show
// from the title bar on.
TEST(OnATerminalOf24Rows, TheMenuTheEditorAndTheGreetingsShowFromTheTitleBar) {
    ShortTerminalRun run;
    std::vector<std::string> seen;
    run.keys.on_key = [&](const std::string& key) {
        seen.push_back(run.differs_from_rows(1));
        EXPECT_EQ(seen.back(), "") << "before key " << seen.size();
        EXPECT_NE(run.out.term.row_text(1).find("VELO-TAR"), std::string::npos) << seen.size();
        (void)key;
    };
    // The menu, the editor, a step in it, the menu again, the greetings.
    run.go({"x", kF1, kRight, kEscape, kF8, kEscape, "x"});
    EXPECT_EQ(seen.size(), 7u);
}

struct CommandCase {
    const char* name;
    std::function<void(ScreenModel&)> command; // what it does to the screen
    int first_row;                             // the view meanwhile
};
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandOnATerminalOf24Rows : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandOnATerminalOf24Rows, ShowsRow25WhileItUsesItAndTheMenuComesBackWhole) {
    ShortTerminalRun run;
    int during = 0;
    run.platform.commands.on_run = [&](const std::string&, ScreenModel& model) {
        GetParam().command(model);
        run.presenter.present(model); // as the runner shows the command's output
        EXPECT_EQ(run.differs_from_rows(GetParam().first_row), "");
        ++during;
    };
    int keys = 0;
    run.keys.on_key = [&](const std::string&) {
        ++keys;
        EXPECT_EQ(run.differs_from_rows(1), "") << "before key " << keys;
    };
    // The DOS shell, then the menu it comes back to.
    run.go({kF3, "x"});
    EXPECT_EQ(during, 1);
    EXPECT_EQ(keys, 2);
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandOnATerminalOf24Rows,
                         ::testing::Values(CommandCase{"a command that writes on row 25",
                                                       [](ScreenModel& m) {
                                                           m.put_cell(3, 1, Cell{'A', 0x07});
                                                           m.put_cell(25, 80, Cell{'Z', 0x1e});
                                                           m.set_cursor(3, 2);
                                                       },
                                                       2},
                                           CommandCase{"a command whose cursor stands on row 25",
                                                       [](ScreenModel& m) {
                                                           m.set_cursor_visible(true);
                                                           m.set_cursor(25, 1);
                                                       },
                                                       2},
                                           CommandCase{"a command that moves rows down onto row 25",
                                                       [](ScreenModel& m) {
                                                           m.scroll(10, 25, -1, Cell{' ', 0x07});
                                                       },
                                                       2},
                                           CommandCase{"a command that stays above row 25",
                                                       [](ScreenModel& m) {
                                                           m.set_cursor_visible(true);
                                                           m.put_cell(24, 80, Cell{'Y', 0x07});
                                                           m.set_cursor(24, 1);
                                                       },
                                                       1}),
                         CaseName());

TEST(OnATerminalOf24Rows, TheNotFoundNoticeShowsOnTheLastRowAndTheMenuThenFromItsTitleBar) {
    ShortTerminalRun run;
    run.platform.commands.exit_status = 127;
    std::vector<std::string> rows_24;
    std::vector<std::string> differences;
    run.keys.on_key = [&](const std::string&) {
        rows_24.push_back(run.out.term.row_text(kShortRows));
        differences.push_back(run.differs_from_rows(rows_24.size() == 2 ? 2 : 1));
    };
    // F5, the notice's key, and a key on the menu that follows.
    run.go({kF5, "x", "y"});
    ASSERT_EQ(rows_24.size(), 3u);
    EXPECT_EQ(differences, (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(rows_24[1].rfind("runpctnc.bat: a program was not found - press a key", 0), 0u)
        << rows_24[1];
    EXPECT_EQ(run.out.term.cursor(), (CursorPos{15, 1}));
}

TEST(OnATerminalOf24Rows, TheWipeOfF10KeepsTheTitleBarInView) {
    ShortTerminalRun run(config_with(kNoWaiting, {{cfg::scroll_delay, "20"}}));
    std::string title;
    int writes = 0;
    run.keys.on_key = [&](const std::string&) {
        title = run.out.term.row_text(1);
        run.out.after_write = [&] {
            ++writes;
            EXPECT_EQ(run.out.term.row_text(1), title) << "write " << writes;
        };
    };
    run.platform.keys.then(kF10, 1'000'000);
    EXPECT_EQ(run.app.run(), 0);
    EXPECT_GT(writes, 10) << "the wipe is seen step by step";
    EXPECT_EQ(run.differs_from_rows(1), "");
    EXPECT_NE(title.find("VELO-TAR"), std::string::npos);
}

} // namespace
} // namespace vt::testing
