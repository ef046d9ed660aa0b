#include "console/terminal/session.h"

#include "console/console.h"
#include "console/terminal/capabilities.h"
#include "console/terminal/charset.h"
#include "console/terminal/job_control.h"
#include "console/terminal/signals.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cwchar>
#include <optional>
#include <string>
#include <utility>

namespace vt {

termios raw_modes(const termios& found) {
    termios t = found;
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8;
    // Reads return what is there, at once: the program never blocks on them.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    return t;
}

namespace {

// What the keyboard gives for Ctrl+Z.
const std::string kCtrlZ(1, '\x1a');

// The characters of bytes 0x80..0xFF in the locale's single-byte charset.
std::array<char32_t, 128> locale_high_bytes() {
    std::array<char32_t, 128> high{};
    for (int b = 0x80; b < 0x100; ++b) {
        const char byte = static_cast<char>(b);
        wchar_t wc = 0;
        std::mbstate_t state{};
        if (std::mbrtowc(&wc, &byte, 1, &state) == 1) high[b - 0x80] = static_cast<char32_t>(wc);
    }
    return high;
}

KeyDecoderOptions decoder_options(bool utf8) {
    KeyDecoderOptions o;
    o.utf8 = utf8;
    if (!utf8) o.high_bytes = locale_high_bytes();
    o.extra_sequences = terminfo_key_sequences();
    return o;
}

// What a handler that cuts a write short writes first: CAN ends an open
// sequence, and the normal character set comes back where the line-drawing
// one may have been on.
std::string cut_short_bytes(const std::array<Glyph, 256>& glyphs,
                            const std::string& line_drawing_off) {
    std::string bytes = "\x18";
    if (std::any_of(glyphs.begin(), glyphs.end(), [](const Glyph& g) { return g.line_drawing; }))
        bytes += line_drawing_off;
    return bytes;
}

} // namespace

std::string terminal_refusal(int in_fd, int out_fd) {
    if (!isatty(in_fd)) return "standard input is not a terminal, so no key could reach the menu";
    // Closed, a file or a pipe: the screen would be lost, or its bytes land
    // where the operator never sees them.
    if (!isatty(out_fd)) return "standard output is not a terminal, so the menu could not be shown";
    return unusable_terminal_reason();
}

TerminalSession::TerminalSession(const SizeNotice& notice, int in_fd, int out_fd)
    : notice_(notice), in_fd_(in_fd), out_fd_(out_fd), output_(out_fd), leds_(in_fd) {
    const bool found_modes = tcgetattr(in_fd_, &saved_) == 0;
    const termios raw = raw_modes(saved_);
    const NamedCharset named = charset_named_by(locale_name_from_environment());
    // Until the terminal says otherwise, one that is asked decodes UTF-8.
    const bool utf8 = named != NamedCharset::other;
    TerminalCapabilities caps = capabilities_from_environment(utf8);
    line_drawing_off_ = caps.line_drawing_off;
    cut_short_ = cut_short_bytes(caps.glyphs, line_drawing_off_);
    presenter_ =
        std::make_unique<TerminalPresenter>(output_, std::move(caps), query_size(), notice_);

    terminal_signals::Setup setup;
    setup.input_fd = in_fd_;
    setup.output_fd = out_fd_;
    setup.has_modes = found_modes;
    setup.saved = saved_;
    setup.raw = raw;
    setup.led_fd = leds_.console_fd();
    terminal_signals::install(setup);
    presenter_->on_leave_bytes([this](std::string_view bytes) {
        terminal_signals::set_leave_bytes(cut_short_ + std::string(bytes));
    });

    keys_ = std::make_unique<TerminalKeys>(
        in_fd_, [utf8] { return decoder_options(utf8); }, clock_, terminal_signals::wake_fd(),
        [this] { attend_signals(); });
    // Raw mode comes last, once everything that restores it is in place.
    has_modes_ = found_modes && tcsetattr(in_fd_, TCSADRAIN, &raw) == 0;
    // The answer comes as input: only in raw mode is it neither echoed nor
    // held back for a line end. It is read when the first picture needs it,
    // so that the start-up's work meanwhile hides the terminal's round trip.
    if (named == NamedCharset::none && has_modes_) {
        output_.write(utf8_question::question());
        asked_at_ = clock_.now();
    }
}

void TerminalSession::settle_charset() {
    if (!asked_at_) return;
    const Micros deadline = *std::exchange(asked_at_, std::nullopt) + utf8_question::kAnswerWait;
    std::optional<int> col;
    if (const auto report = keys_->await_cursor_report(deadline)) col = report->col;
    presenter_->lead_with(utf8_question::tidy_up(col));
    if (utf8_question::decodes_utf8(col)) return;
    const std::array<Glyph, 256> glyphs = glyphs_without_utf8();
    presenter_->use_glyphs(glyphs);
    cut_short_ = cut_short_bytes(glyphs, line_drawing_off_);
    keys_->use_charset(false, locale_high_bytes());
}

TerminalSession::~TerminalSession() {
    // A question still open is answered before the program goes: the answer
    // must not reach the shell as typed keys.
    try {
        settle_charset();
    } catch (const ProgramEnd&) {
        // No answer can come any more.
    }
    presenter_->leave();
    leds_.restore();
    if (has_modes_) tcsetattr(in_fd_, TCSADRAIN, &saved_);
    terminal_signals::uninstall();
}

int TerminalSession::wake_fd() const {
    return terminal_signals::wake_fd();
}

TerminalSize TerminalSession::query_size() const {
    winsize ws{};
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        return TerminalSize{ws.ws_row, ws.ws_col};
    return TerminalSize{};
}

void TerminalSession::attend_signals() {
    const bool resized = terminal_signals::take_resize();
    const bool resumed = terminal_signals::take_resume();
    if (!resized && !resumed) return;
    terminal_signals::drain_wake();
    presenter_->resize(query_size());
}

std::string TerminalSession::SessionKeys::poll() {
    std::string key = session_.keys_->poll();
    if (key == kCtrlZ) {
        // Stopped as the terminal's suspend key stops a job, the whole process
        // group (a script that started the program among it), where a shell
        // can resume it: the terminal is given back, and on resuming the
        // screen is painted anew at the next showing. Elsewhere the key is
        // ignored, as on the PC.
        if (!terminal_signals::stops_ignored() && shell_can_resume()) terminal_signals::stop_job();
        return {};
    }
    // Behind the size notice the notice gets every key, and nothing else.
    if (!key.empty() && session_.presenter_->notice_standing()) {
        session_.notice_.key(key);
        return {};
    }
    return key;
}

void TerminalSession::SessionKeys::wait(std::optional<Micros> deadline) {
    session_.keys_->wait(deadline);
}

void TerminalSession::SessionDisplay::present(const ScreenModel& model) {
    session_.settle_charset();
    session_.attend_signals();
    session_.presenter_->present(model);
}

void TerminalSession::SessionDisplay::write_inline(std::string_view text, bool line_end,
                                                   std::uint8_t attr) {
    session_.settle_charset();
    session_.presenter_->write_inline(text, line_end, attr);
}

} // namespace vt
