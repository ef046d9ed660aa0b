#pragma once
// Turns the bytes a terminal sends for its keys into the key texts of the PC
// keyboard poll: one code page 437 character for an ordinary key, character 0
// and the scan code for an extended key.
//
// It knows the sequences of the xterm family (with their modifier forms
// CSI 1;m P and CSI n;m ~), of VT220 and rxvt, and of the Linux console, and
// takes the sequences a terminfo entry lists on top. It does no I/O and keeps
// no clock: a caller that holds an incomplete sequence (pending()) waits a
// short while for the rest and then calls expire(), which is when a lone
// Escape becomes the Escape key.
//
// What a terminal sends that is no key is swallowed whole: answers and
// reports (private sequences such as CSI ? ... c, a cursor position report
// CSI row;col R for a row past 1, focus and bracketed-paste marks, mouse
// reports), and sequences of keys the PC does not have. The last cursor
// position report is kept for whoever asked for it.
//
// Every character typed from 0x80 up is kept as the bytes that came for it,
// for a running command, beside the code page 437 key the program gets (when
// the PC has the character); a byte that is no character at all is kept too.
//
// A terminal's Alt key arrives as Escape followed by the key; so Escape and a
// letter typed ahead within one read decode as Alt and that letter, as on any
// terminal that sends Alt that way.

#include "console/key_text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt {

struct KeyDecoderOptions {
    // Input is UTF-8; otherwise each byte from 0x80 up is one character of a
    // single-byte charset, given by high_bytes.
    bool utf8 = true;
    // The code point of bytes 0x80..0xFF in a single-byte charset; 0: none.
    std::array<char32_t, 128> high_bytes{};
    // Sequences from the terminal's terminfo entry and the key text each
    // stands for. Sequences the built-in tables decode keep their built-in
    // meaning.
    std::vector<std::pair<std::string, std::string>> extra_sequences;
};

// Where a terminal reported its cursor, 1-based.
struct CursorReport {
    int row = 1;
    int col = 1;
    friend bool operator==(const CursorReport&, const CursorReport&) = default;
};

class KeyDecoder {
  public:
    // The PC's keyboard buffer held 15 keys; keys that come while the queue
    // is full are dropped, as they were there.
    static constexpr std::size_t kQueueSize = 15;

    KeyDecoder();
    explicit KeyDecoder(KeyDecoderOptions options);

    // Takes bytes as read; every key they complete joins the queue in order.
    void feed(std::string_view bytes);
    // The next key, "" when none is complete; characters the PC does not
    // have are passed over.
    std::string next();
    // The next key as a running command gets it: a character typed from
    // 0x80 up as the bytes that came for it (console/key_text.h).
    std::string next_for_command();
    bool has_key() const { return !keys_.empty(); }
    std::size_t queued() const { return keys_.size(); }
    // Bytes are held that may be the start of a longer sequence.
    bool pending() const { return !held_.empty(); }
    // The wait for the rest of a held sequence is over: a lone Escape is the
    // Escape key, Escape and '[' or 'O' are Alt with that key, the start of
    // a character goes to a command as it came, and anything else that was
    // cut short is dropped.
    void expire();

    // Bytes from 0x80 up decode in this character set from now on (see
    // KeyDecoderOptions).
    void use_charset(bool utf8, const std::array<char32_t, 128>& high_bytes);
    // The cursor position report that came last since the last call, if any.
    std::optional<CursorReport> take_cursor_report() { return std::exchange(report_, {}); }

  private:
    // A key as the program gets it (empty: none) and, for a character from
    // 0x80 up, as a command gets it.
    struct Queued {
        std::string key;
        std::string typed;
    };
    void decode();
    void queue(std::string key, std::string typed = {});

    KeyDecoderOptions options_;
    std::string held_;
    std::deque<Queued> keys_;
    std::optional<CursorReport> report_;
};

} // namespace vt
