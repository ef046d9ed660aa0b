#pragma once
// The program's hold on its terminal, for as long as the object lives: raw
// mode (no echo, no line editing, no signal keys, so Ctrl+C is a key as on
// the PC), the signal handlers that restore the terminal on every way out,
// and the real clock, keyboard, screen and keyboard lights built on it.
// Destroying it leaves the last screen on the terminal, the cursor at the
// program's cursor with the shell's prompt to follow, and the terminal's
// modes and lights as they were found.
//
// The terminal's character set comes from the locale's name or, where that
// names none, from the terminal's answer to the one question the program
// asks (console/terminal/charset.h): the first output waits for it, at most
// utf8_question::kAnswerWait after the question. Nothing else ever waits for
// an answer from the terminal.

#include "console/platform.h"
#include "console/size_notice.h"
#include "console/terminal/keyboard_leds.h"
#include "console/terminal/keys.h"
#include "console/terminal/output.h"
#include "console/terminal/presenter.h"
#include "console/terminal/system_clock.h"

#include <termios.h>

#include <memory>
#include <optional>
#include <string>

namespace vt {

class TerminalSession {
  public:
    // The terminal on in_fd (keys, modes) and out_fd (screen), with the
    // program's size notice, which outlives the session. Call setlocale
    // first: a terminal without UTF-8 gets the locale's characters.
    explicit TerminalSession(const SizeNotice& notice, int in_fd = 0, int out_fd = 1);
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    Clock& clock() { return clock_; }
    // The program's keyboard: Ctrl+Z suspends the program, as the terminal's
    // suspend key does for any other, where a job-control shell can resume
    // it (and ignores it elsewhere), and is not handed on. While the size
    // notice stands, every key goes to the notice and none further.
    KeySource& keys() { return program_keys_; }
    // The keyboard as a running command gets it: every key handed on.
    KeySource& command_keys() { return keys_->for_command(); }
    // Readable when a signal asks for attention; presenting attends to it.
    int wake_fd() const;
    Display& display() { return display_; }
    Leds& leds() { return leds_; }
    int input_fd() const { return in_fd_; }

  private:
    // The display the program sees: signals are seen to before each present.
    class SessionDisplay : public Display {
      public:
        explicit SessionDisplay(TerminalSession& s) : session_(s) {}
        void present(const ScreenModel& model) override;
        void write_inline(std::string_view text, bool line_end, std::uint8_t attr) override;

      private:
        TerminalSession& session_;
    };

    class SessionKeys : public KeySource {
      public:
        explicit SessionKeys(TerminalSession& s) : session_(s) {}
        std::string poll() override;
        void wait(std::optional<Micros> deadline) override;

      private:
        TerminalSession& session_;
    };

    void attend_signals();
    TerminalSize query_size() const;
    // Takes the terminal's answer to the question about its character set,
    // once, before anything else is written.
    void settle_charset();

    const SizeNotice& notice_;
    int in_fd_;
    int out_fd_;
    bool has_modes_ = false;
    termios saved_{};
    FdOutput output_;
    SystemClock clock_;
    // When the question about the character set went out, while unanswered.
    std::optional<Micros> asked_at_;
    std::string line_drawing_off_;
    // What a signal handler writes before the leaving bytes.
    std::string cut_short_;
    KeyboardLeds leds_;
    std::unique_ptr<TerminalPresenter> presenter_;
    std::unique_ptr<TerminalKeys> keys_;
    SessionDisplay display_{*this};
    SessionKeys program_keys_{*this};
};

// Why the program cannot run on the terminal of in_fd and out_fd, or "" when
// it can: keys must come from a terminal, the screen must go to one, and the
// terminal must be able to show it. Standard error is not asked about: it may
// go anywhere. Asked before anything is drawn, opened or written, so that a
// closed standard output is never taken by a file the program opens.
std::string terminal_refusal(int in_fd = 0, int out_fd = 1);

// The modes the program runs in, made from the modes found.
termios raw_modes(const termios& found);

} // namespace vt
