// What the whole program writes to a terminal: each picture in one write, so
// that no terminal ever shows half of one, and nothing for a key that changes
// nothing. The program runs headless, but its screen goes through the real
// presenter to an output that counts the writes.
#include "app/size_notice.h"
#include "console/terminal/capabilities.h"
#include "console/terminal/output.h"
#include "console/terminal/presenter.h"
#include "settings/parameter_file.h"
#include "tests/support/case_names.h"
#include "tests/support/keys.h"
#include "tests/support/program_run.h"
#include "tests/support/settings_files.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vt::testing {
namespace {

class CountingOutput : public TerminalOutput {
  public:
    void write(std::string_view bytes) override { sizes.push_back(bytes.size()); }
    std::vector<std::size_t> sizes; // one for each write
};

struct TerminalRun {
    TempDir dir;
    Headless platform;
    CountingOutput out;
    MenuSizeNotice notice;
    TerminalPresenter presenter{out, xterm_capabilities(), TerminalSize{}, notice};
    WatchedKeys keys{platform.keys};
    App app{Platform{platform.clock, keys, presenter, platform.leds, platform.commands}};
    // How many writes there had been when each key was read.
    std::vector<std::size_t> writes_at_key;

    TerminalRun() {
        write_file("velotar.cfg", config_with(kNoWaiting));
        write_file("velotar.dat", parameter_file_text(default_settings()));
        keys.on_key = [this](const std::string&) { writes_at_key.push_back(out.sizes.size()); };
    }

    // The keys a second apart, until the program waits for one more.
    void go(const std::vector<std::string>& typed) {
        for (const std::string& key : typed) platform.keys.then(key, 1'000'000);
        EXPECT_THROW(app.run(), ScriptExhausted);
        ASSERT_EQ(writes_at_key.size(), typed.size());
    }
    // The writes that answered the last key.
    std::size_t writes_after_last_key() const { return out.sizes.size() - writes_at_key.back(); }
};

TEST(Frames, TheFirstPictureIsOneWrite) {
    TerminalRun run;
    run.go({"x"});
    EXPECT_EQ(run.writes_at_key.front(), 1u);
    EXPECT_GT(run.out.sizes.front(), 1000u) << "the whole screen";
}

struct KeyCase {
    const char* name;
    std::vector<std::string> keys; // the last one is counted
    std::size_t writes;
};
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyWrites : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyWrites, OneForAChangedPictureNoneForAnUnchangedOne) {
    TerminalRun run;
    run.go(GetParam().keys);
    EXPECT_EQ(run.writes_after_last_key(), GetParam().writes);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyWrites,
    ::testing::Values(KeyCase{"a letter on the menu", {"x"}, 0},
                      KeyCase{"Escape on the menu without its keyword", {"a", kEscape}, 0},
                      KeyCase{"Right in the editor", {kF1, kRight}, 1},
                      KeyCase{"Left in the editor", {kF2, kRight, kLeft}, 1},
                      KeyCase{"Down in the editor", {kF1, kDown}, 1},
                      KeyCase{"Up in the editor", {kF2, kUp}, 1},
                      KeyCase{"F1 from the menu", {kF1}, 1}),
    CaseName());

} // namespace
} // namespace vt::testing
