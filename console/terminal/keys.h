#pragma once
// The keyboard on a terminal: bytes read from its descriptor without ever
// blocking, decoded into the PC's key texts. Waiting sleeps in poll() on the
// terminal and on a wake descriptor for signals; it wakes for nothing else
// but the caller's deadline and, while an Escape may still start a sequence,
// the short wait that decides it.

#include "console/platform.h"
#include "console/terminal/key_decoder.h"

#include <functional>
#include <optional>
#include <string>

namespace vt {

// How long a lone Escape waits for the rest of a sequence.
inline constexpr Micros kEscapeWait = 40000;

class TerminalKeys : public KeySource {
  public:
    // wake_fd (or -1) becomes readable when on_wake has something to do.
    TerminalKeys(int fd, KeyDecoderOptions options, Clock& clock, int wake_fd,
                 std::function<void()> on_wake);

    std::string poll() override;
    void wait(std::optional<Micros> deadline) override;

  private:
    // Reads what is there; returns whether any byte came.
    bool read_available();
    void expire_escape(Micros now);

    int fd_;
    KeyDecoder decoder_;
    Clock& clock_;
    int wake_fd_;
    std::function<void()> on_wake_;
    Micros last_byte_ = 0;
    // The terminal has gone (end of input): it is not watched any more.
    bool closed_ = false;
};

} // namespace vt
