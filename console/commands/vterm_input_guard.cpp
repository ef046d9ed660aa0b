#include "console/commands/vterm_input_guard.h"

#include <algorithm>

namespace vt {

namespace {

constexpr unsigned char kNul = 0x00;
constexpr unsigned char kBel = 0x07;
constexpr unsigned char kCan = 0x18;
constexpr unsigned char kSub = 0x1a;
constexpr unsigned char kEsc = 0x1b;
constexpr unsigned char kDel = 0x7f;

constexpr const char* kReplacement = "\xef\xbf\xbd"; // U+FFFD

// Longer sequences are no real program's: they are dropped.
constexpr std::size_t kMaxLeader = 2;
constexpr std::size_t kMaxIntermediates = 4;
// A colour sequence is read up to this many parameters; the rest is ignored.
constexpr std::size_t kMaxColourParameters = 64;

bool is_intermediate(unsigned char c) {
    return c >= 0x20 && c <= 0x2f;
}

bool is_final(unsigned char c) {
    return c >= 0x40 && c <= 0x7e;
}

// A byte that may follow the first of a UTF-8 character, by that first byte
// (overlong forms, surrogates and code points past U+10FFFF excluded).
bool valid_second(unsigned char lead, unsigned char c) {
    switch (lead) {
    case 0xe0:
        return c >= 0xa0 && c <= 0xbf;
    case 0xed:
        return c >= 0x80 && c <= 0x9f;
    case 0xf0:
        return c >= 0x90 && c <= 0xbf;
    case 0xf4:
        return c >= 0x80 && c <= 0x8f;
    default:
        return c >= 0x80 && c <= 0xbf;
    }
}

std::uint32_t colour_component(const std::vector<std::uint32_t>& values, std::size_t i) {
    return i < values.size() ? std::min<std::uint32_t>(values[i], 255) : 0;
}

} // namespace

void VtermInputGuard::feed(std::string_view bytes, Sink& sink) {
    sink_ = &sink;
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Plain printable ASCII, the bulk of any output, goes in runs.
        if (state_ == State::text && utf8_need_ == 0) {
            std::size_t end = i;
            while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] < 0x7f) ++end;
            if (end > i) {
                out_.append(bytes.substr(i, end - i));
                graphic_last_ = true;
                i = end;
                continue;
            }
        }
        byte(static_cast<unsigned char>(bytes[i]));
        ++i;
    }
    flush();
    sink_ = nullptr;
}

void VtermInputGuard::flush() {
    if (out_.empty()) return;
    sink_->pass(out_);
    out_.clear();
}

void VtermInputGuard::byte(unsigned char c) {
    // The emulator ignores these wherever they come.
    if (c == kNul || c == kDel) return;
    if (c == kCan || c == kSub) {
        end_character();
        graphic_last_ = false;
        state_ = State::text;
        return;
    }
    if (c == kEsc) {
        end_character();
        state_ = state_ == State::string ? State::string_escape : State::escape;
        intermediates_.clear();
        malformed_ = false;
        return;
    }
    switch (state_) {
    case State::string:
        if (c == kBel) state_ = State::text;
        return;
    case State::string_escape:
        if (c == '\\') {
            state_ = State::text; // ST ends the string
            return;
        }
        // Anything else after ESC abandons the string and starts an escape.
        state_ = State::escape;
        escape_byte(c);
        return;
    default:
        break;
    }
    if (c < 0x20) {
        // Other controls act at once, also in the middle of a sequence.
        end_character();
        out_ += static_cast<char>(c);
        graphic_last_ = false;
        return;
    }
    switch (state_) {
    case State::text:
        text_byte(c);
        break;
    case State::escape:
        escape_byte(c);
        break;
    case State::csi:
        csi_byte(c);
        break;
    default:
        break;
    }
}

void VtermInputGuard::text_byte(unsigned char c) {
    if (utf8_need_ > 0) {
        const bool fits = utf8_len_ == 1 ? valid_second(utf8_[0], c) : c >= 0x80 && c <= 0xbf;
        if (fits) {
            utf8_[utf8_len_++] = c;
            if (--utf8_need_ == 0) emit_character();
            return;
        }
        end_character(); // and c starts afresh
    }
    if (c < 0x80) {
        out_ += static_cast<char>(c);
        graphic_last_ = true;
    } else if (c >= 0xc2 && c <= 0xf4) {
        utf8_[0] = c;
        utf8_len_ = 1;
        utf8_need_ = c < 0xe0 ? 1 : c < 0xf0 ? 2 : 3;
    } else {
        out_ += kReplacement;
        graphic_last_ = true;
    }
}

void VtermInputGuard::end_character() {
    if (utf8_need_ == 0) return;
    out_ += kReplacement;
    graphic_last_ = true;
    utf8_need_ = 0;
    utf8_len_ = 0;
}

void VtermInputGuard::emit_character() {
    // U+0080..U+009F are the C1 controls, written as two bytes C2 80..9F.
    const bool c1 = utf8_len_ == 2 && utf8_[0] == 0xc2 && utf8_[1] < 0xa0;
    if (!c1) out_.append(reinterpret_cast<const char*>(utf8_), static_cast<std::size_t>(utf8_len_));
    graphic_last_ = !c1;
    utf8_len_ = 0;
}

void VtermInputGuard::escape_byte(unsigned char c) {
    if (is_intermediate(c)) {
        if (intermediates_.size() < kMaxIntermediates)
            intermediates_ += static_cast<char>(c);
        else
            malformed_ = true;
        return;
    }
    if (intermediates_.empty() && c >= 0x40 && c < 0x60) {
        switch (c) {
        case '[':
            start_csi();
            return;
        case ']': // OSC
        case 'P': // DCS
        case 'X': // SOS
        case '^': // PM
        case '_': // APC
            state_ = State::string;
            return;
        default:
            break;
        }
    }
    if (c >= 0x30 && c < 0x7f) {
        // The emulator takes these finals as the start of a control sequence
        // or string even after intermediates; no character set is named so.
        const bool introducer =
            std::string_view("[]PX^_\\").find(static_cast<char>(c)) != std::string_view::npos;
        if (!malformed_ && !introducer) {
            out_ += static_cast<char>(kEsc);
            out_ += intermediates_;
            out_ += static_cast<char>(c);
        }
        state_ = State::text;
    }
    // Bytes above 0x7f inside an escape are ignored, as the emulator does.
}

void VtermInputGuard::start_csi() {
    state_ = State::csi;
    leader_.clear();
    intermediates_.clear();
    parameters_.clear();
    too_many_ = false;
    in_intermediates_ = false;
    malformed_ = false;
}

void VtermInputGuard::csi_byte(unsigned char c) {
    const bool leading = parameters_.empty() && !in_intermediates_;
    if (leading && c >= 0x3c && c <= 0x3f) {
        if (leader_.size() < kMaxLeader)
            leader_ += static_cast<char>(c);
        else
            malformed_ = true;
        return;
    }
    if (!in_intermediates_ && ((c >= '0' && c <= '9') || c == ';' || c == ':')) {
        if (parameters_.empty()) parameters_.emplace_back();
        if (too_many_) return;
        Parameter& p = parameters_.back();
        if (c >= '0' && c <= '9') {
            p.value = std::min<std::uint32_t>(p.value * 10 + (c - '0'), kMaxParameter);
            p.present = true;
        } else if (parameters_.size() >= kMaxColourParameters) {
            too_many_ = true;
        } else {
            p.more = c == ':';
            parameters_.emplace_back();
        }
        return;
    }
    if (is_intermediate(c)) {
        in_intermediates_ = true;
        if (intermediates_.size() < kMaxIntermediates)
            intermediates_ += static_cast<char>(c);
        else
            malformed_ = true;
        return;
    }
    state_ = State::text;
    // Anything else but a final byte makes the sequence invalid; the
    // emulator drops it with that byte.
    if (is_final(c) && !malformed_) csi_done(c);
}

void VtermInputGuard::csi_done(unsigned char final_byte) {
    const bool plain = leader_.empty() && intermediates_.empty();
    if (plain && final_byte == 'm') {
        emit_sgr();
        return;
    }
    // The repeat repeats the character before it only if that is a graphic
    // one: after a control, or with nothing before it, it does nothing.
    if (plain && final_byte == 'b') {
        if (!graphic_last_) return;
        const bool given = !parameters_.empty() && parameters_[0].present;
        const int count = given ? std::max<int>(static_cast<int>(parameters_[0].value), 1) : 1;
        flush();
        sink_->repeat(count);
        return;
    }
    if (too_many_ || parameters_.size() > static_cast<std::size_t>(kMaxParameters)) return;
    // The emulator knows the alternate screen as modes 1047 and 1049 only;
    // 47, the oldest form, is the same switch without the cursor.
    if (leader_ == "?" && intermediates_.empty() && (final_byte == 'h' || final_byte == 'l'))
        for (Parameter& p : parameters_)
            if (p.present && p.value == 47) p.value = 1047;
    out_ += "\x1b[";
    out_ += leader_;
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        if (i > 0) out_ += parameters_[i - 1].more ? ':' : ';';
        if (parameters_[i].present) out_ += std::to_string(parameters_[i].value);
    }
    out_ += intermediates_;
    out_ += static_cast<char>(final_byte);
}

// A colour sequence, taken apart into its attributes the way the emulator
// reads them (a colour given as 38;5;n, 38;2;r;g;b or with colons is one
// attribute), and written again as sequences of at most kMaxParameters.
void VtermInputGuard::emit_sgr() {
    struct Attribute {
        std::string text;
        int count;
    };
    std::vector<Attribute> attributes;
    const std::vector<Parameter>& p = parameters_;
    const auto value = [&](std::size_t i) { return p[i].present ? p[i].value : 0; };
    const auto colour = [&](std::uint32_t which, const std::vector<std::uint32_t>& form) {
        // 58, the underline colour, has no form on the PC: it is dropped
        // rather than read as the attributes that follow it.
        if (which == 58 || form.empty()) return;
        const std::string head = std::to_string(which);
        if (form[0] == 5 && form.size() >= 2) {
            attributes.push_back({head + ";5;" + std::to_string(colour_component(form, 1)), 3});
        } else if (form[0] == 2 && form.size() >= 4) {
            // 2:r:g:b, or 2:space:r:g:b with a colour space named.
            const std::size_t r = form.size() >= 5 ? 2 : 1;
            attributes.push_back({head + ";2;" + std::to_string(colour_component(form, r)) + ";" +
                                      std::to_string(colour_component(form, r + 1)) + ";" +
                                      std::to_string(colour_component(form, r + 2)),
                                  5});
        }
    };

    std::size_t i = 0;
    while (i < p.size()) {
        std::size_t last = i;
        while (last + 1 < p.size() && p[last].more) ++last;
        const std::uint32_t head = value(i);
        if (head == 38 || head == 48 || head == 58) {
            std::vector<std::uint32_t> form;
            if (last > i) {
                for (std::size_t k = i + 1; k <= last; ++k) form.push_back(value(k));
                i = last + 1;
            } else {
                const std::size_t left = p.size() - i - 1;
                const std::uint32_t kind = left > 0 ? value(i + 1) : 0;
                const std::size_t take = kind == 5 ? 2 : kind == 2 ? 4 : 1;
                if (left >= take)
                    for (std::size_t k = i + 1; k <= i + take; ++k) form.push_back(value(k));
                // An incomplete colour takes the rest with it; an unknown
                // kind only itself.
                i = left == 0                  ? i + 1
                    : (kind == 5 || kind == 2) ? i + 1 + std::min(take, left)
                                               : i + 2;
            }
            colour(head, form);
            continue;
        }
        Attribute a{p[i].present ? std::to_string(head) : std::string(), 1};
        if (last - i + 1 <= static_cast<std::size_t>(kMaxParameters)) {
            for (std::size_t k = i + 1; k <= last; ++k) {
                a.text += ':';
                if (p[k].present) a.text += std::to_string(p[k].value);
                ++a.count;
            }
        }
        attributes.push_back(std::move(a));
        i = last + 1;
    }
    if (p.empty()) attributes.push_back({"", 1});

    std::size_t k = 0;
    while (k < attributes.size()) {
        out_ += "\x1b[";
        int used = 0;
        bool first = true;
        while (k < attributes.size() && used + attributes[k].count <= kMaxParameters) {
            if (!first) out_ += ';';
            out_ += attributes[k].text;
            used += attributes[k].count;
            first = false;
            ++k;
        }
        out_ += 'm';
    }
}

} // namespace vt
