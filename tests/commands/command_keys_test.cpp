// Keys typed for a command reach it whole: however much is typed or pasted
// while it does not read, every key arrives, in order, once it reads.

#include "console/commands/pty_command_runner.h"
#include "console/screen_model.h"
#include "console/terminal/keys.h"
#include "console/terminal/system_clock.h"
#include "console/testing/headless.h"
#include "console/testing/temp_dir.h"
#include "tests/support/interpreter_run.h"
#include "tests/support/scoped_env.h"
#include "tests/support/stand_in_programs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>

namespace vt::testing {
namespace {

TEST(CommandKeys, EveryKeyTypedWhileTheCommandDidNotReadArrivesInOrder) {
    TempDir dir;
    const ScopedEnv no_comspec{"COMSPEC", std::nullopt};
    ScreenModel model;
    model.screen_mode(0);
    RecordingDisplay display;
    int in[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC | O_NONBLOCK), 0);
    SystemClock clock;
    TerminalKeys keys(in[0], {}, clock, -1, nullptr);
    PtyCommandRunner runner(display, keys.for_command(), clock, in[0], -1, interpreter_path());

    // 16 KiB of keys in a pattern that shows any loss or reordering: far more
    // than the command's terminal and the queue before it hold.
    std::string typed;
    for (int i = 0; typed.size() < 16 * 1024; ++i) typed += "k" + std::to_string(i) + ",";
    // The command takes its terminal's modes, then reads nothing until told.
    write_executable("reader", "#!/bin/sh\nstty raw -echo; echo $$ > pid; touch ready\n"
                               "while [ ! -e go ]; do sleep 0.01; done\n"
                               "head -c " +
                                   std::to_string(typed.size()) + " > got; touch done\n");
    const auto wait_for = [](auto done) {
        for (int i = 0; i < 3000 && !done(); ++i) usleep(10000);
    };
    std::thread typist([&] {
        wait_for([] { return std::filesystem::exists("ready"); });
        (void)!write(in[1], typed.data(), typed.size());
        // Until several KiB have left the keyboard for the command that
        // does not read.
        wait_for([&] {
            int unread = 0;
            return ioctl(in[0], FIONREAD, &unread) != 0 ||
                   static_cast<std::size_t>(unread) + 6 * 1024 <= typed.size();
        });
        write_file("go", "");
        // Keys that were lost would leave the command waiting for them; it
        // is ended then, and the comparison shows the loss.
        wait_for([] { return std::filesystem::exists("done"); });
        if (!std::filesystem::exists("done")) kill(-getpgid(std::stoi(read_file("pid"))), SIGKILL);
    });

    runner.run("reader", model);
    typist.join();

    const std::string got = read_file("got");
    const auto differ = std::mismatch(got.begin(), got.end(), typed.begin(), typed.end());
    EXPECT_TRUE(got == typed) << "the keys differ from byte " << (differ.first - got.begin())
                              << " on: " << got.substr(differ.first - got.begin(), 40);
    close(in[0]);
    close(in[1]);
}

} // namespace
} // namespace vt::testing
