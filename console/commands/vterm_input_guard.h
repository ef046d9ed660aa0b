#pragma once
// What a command prints, made safe for the terminal emulator before it gets
// there. libvterm 0.1.4 trusts its input: it keeps 16 parameters of a control
// sequence and writes past them, loops for ever on a repeat with nothing to
// repeat, multiplies huge numbers past their type, and its UTF-8 decoder
// carries a broken character across control codes until it becomes a C1
// code of width -1 that walks the cursor off the screen.
//
// The guard reads the bytes as the emulator's parser would (in UTF-8 mode)
// and hands on only well-formed pieces:
//   - text as valid UTF-8, each character whole; a broken or overlong
//     sequence becomes U+FFFD, C1 codes written as UTF-8 are dropped;
//   - control sequences whole and in their plain form, every number at most
//     kMaxParameter, at most kMaxParameters of them; a colour (SGR) sequence
//     with more is split into several that set the same pen, any other one
//     is dropped, as are malformed ones;
//   - the repeat sequence (CSI Ps b) as a count for the sink to carry out,
//     when a character came before it (a control code in between, or
//     nothing at all, leaves nothing to repeat);
//   - strings (OSC, DCS, APC, PM, SOS) dropped whole: titles, palette and
//     clipboard requests have no place on the PC's screen.
// A piece cut off at the end of one feed is held until the next.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

class VtermInputGuard {
  public:
    // The parameters the emulator keeps for one sequence.
    static constexpr int kMaxParameters = 16;
    // No sequence means more than this; larger numbers are cut down to it.
    static constexpr std::uint32_t kMaxParameter = 65535;

    class Sink {
      public:
        virtual ~Sink() = default;
        // Bytes the emulator can take as they are.
        virtual void pass(std::string_view bytes) = 0;
        // CSI Ps b: repeat the last character shown count times (1 or more).
        virtual void repeat(int count) = 0;
    };

    void feed(std::string_view bytes, Sink& sink);

  private:
    enum class State { text, escape, csi, string, string_escape };

    struct Parameter {
        std::uint32_t value = 0;
        bool present = false;
        // Followed by ':' (a sub-parameter), not ';'.
        bool more = false;
    };

    void byte(unsigned char c);
    void text_byte(unsigned char c);
    void end_character();
    void emit_character();
    void escape_byte(unsigned char c);
    void csi_byte(unsigned char c);
    void csi_done(unsigned char final_byte);
    void emit_sgr();
    void start_csi();
    void flush();

    State state_ = State::text;
    Sink* sink_ = nullptr;
    std::string out_;

    // A UTF-8 character still being read.
    unsigned char utf8_[4] = {};
    int utf8_len_ = 0;
    int utf8_need_ = 0;

    // An escape or control sequence still being read.
    std::string intermediates_;
    std::string leader_;
    std::vector<Parameter> parameters_;
    bool too_many_ = false;
    bool in_intermediates_ = false;
    bool malformed_ = false;
    // What came last was a character (control sequences between do not
    // count), not a control code: there is something to repeat.
    bool graphic_last_ = false;
};

} // namespace vt
