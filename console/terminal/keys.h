#pragma once
// The keyboard on a terminal: bytes read from its descriptor without ever
// blocking, decoded into the PC's key texts. Waiting sleeps in poll() on the
// terminal and on a wake descriptor for signals; it wakes for nothing else
// but the caller's deadline and, while an Escape may still start a sequence,
// the short wait that decides it.
//
// The key queue holds 15 keys, as the PC's keyboard buffer did: for the
// program, whatever has been typed is read at once and keys beyond that are
// dropped, so that a paste cannot keep the program busy long after it. For a
// running command (for_command()) input is read only as far as the queue has
// room, so that keys typed ahead wait in the terminal instead.
//
// The program's keyless polls come in runs (the passes of a screen, the steps
// of the light) that mostly end in a wait: a poll that follows, within
// kKeyLookInterval, a look that found the terminal empty takes it as still
// empty, as a keyboard scanned every millisecond would, and a key that came
// meanwhile is read by the next look or at once by a wait. A command's polls
// always look: its runner polls only once its poll said input is there.
//
// When input ends or the terminal hangs up, polling and waiting end the
// program (ProgramEnd): no key can ever come again.

#include "console/platform.h"
#include "console/terminal/key_decoder.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace vt {

// How long a lone Escape waits for the rest of a sequence.
inline constexpr Micros kEscapeWait = 40000;
// How long the terminal, once found empty, is taken as empty by the program's
// polls.
inline constexpr Micros kKeyLookInterval = 1000;

class TerminalKeys : public KeySource {
  public:
    // wake_fd (or -1) becomes readable when on_wake has something to do.
    // The decoder takes its options from options() when the first bytes are
    // read or the program first waits, whichever comes first: asking the
    // terminal's entry for its keys need not hold up the first picture.
    // Without options() the decoder knows the built-in sequences.
    TerminalKeys(int fd, std::function<KeyDecoderOptions()> options, Clock& clock, int wake_fd,
                 std::function<void()> on_wake);

    std::string poll() override;
    void wait(std::optional<Micros> deadline) override;

    // The same keyboard, for keys handed on to a command: nothing typed is
    // dropped, it stays in the terminal until the queue has room, and
    // characters from 0x80 up come as they were typed (console/key_text.h).
    KeySource& for_command() { return for_command_; }

    // Reads the terminal until it reports its cursor's position, or the
    // clock reaches deadline; keys that come meanwhile stay queued. A report
    // that comes later is swallowed as any other.
    std::optional<CursorReport> await_cursor_report(Micros deadline);
    // Bytes from 0x80 up are read in this character set from now on.
    void use_charset(bool utf8, const std::array<char32_t, 128>& high_bytes);

  private:
    class CommandKeys : public KeySource {
      public:
        explicit CommandKeys(TerminalKeys& keys) : keys_(keys) {}
        std::string poll() override;
        void wait(std::optional<Micros> deadline) override;
        bool holds_part_of_a_key() const override { return keys_.decoder_.pending(); }

      private:
        // Every byte makes at most one key: no more than this is read.
        std::size_t room() const;
        TerminalKeys& keys_;
    };

    // Makes the decoder from its options, once, before it takes any byte.
    void ready_decoder();
    // Waits for a key, reading up to read_limit bytes when input comes.
    void wait_reading(std::optional<Micros> deadline, std::size_t read_limit);
    // Reads up to limit bytes of what is there; readable: a wait has just
    // said that something is.
    void read_available(std::size_t limit, bool readable = false);
    void expire_escape(Micros now);
    std::string next(std::size_t read_limit, bool look, bool for_command);

    int fd_;
    std::function<KeyDecoderOptions()> decoder_options_;
    KeyDecoder decoder_;
    Clock& clock_;
    int wake_fd_;
    std::function<void()> on_wake_;
    Micros last_byte_ = 0;
    // When a look last found nothing more to read.
    std::optional<Micros> found_empty_at_;
    CommandKeys for_command_{*this};
};

} // namespace vt
