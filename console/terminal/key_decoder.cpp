#include "console/terminal/key_decoder.h"

#include "console/cp437.h"
#include "console/pc_keys.h"

#include <algorithm>
#include <optional>

namespace vt {

namespace {

constexpr char kEsc = '\x1b';

using Key = PcKey;
using Modifiers = PcModifiers;

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
Modifiers from_parameter(int m) {
    if (m < 2) return {};
    const int bits = m - 1;
    return {(bits & 1) != 0, (bits & 4) != 0, (bits & 10) != 0};
}

std::string key_text(Key key, Modifiers mods) {
    return extended_key(scan_code(key, mods));
}

// The final letter Z is the back tab: Tab with Shift, whatever else is held.
std::string letter_key_text(Key key, Modifiers mods) {
    if (key == Key::tab) mods.shift = true;
    return key_text(key, mods);
}

// The final letter of CSI and SS3 forms (xterm, VT220).
std::optional<Key> letter_key(char c) {
    switch (c) {
    case 'A':
        return Key::up;
    case 'B':
        return Key::down;
    case 'C':
        return Key::right;
    case 'D':
        return Key::left;
    case 'H':
        return Key::home;
    case 'F':
        return Key::end;
    case 'P':
        return Key::f1;
    case 'Q':
        return Key::f2;
    case 'R':
        return Key::f3;
    case 'S':
        return Key::f4;
    case 'Z':
        return Key::tab;
    default:
        return std::nullopt;
    }
}

// The number of CSI n ~ forms, with the Shift that the Linux console's and
// rxvt's keymaps fold into the higher numbers (Shift+F3 is F13, and so on).
struct Numbered {
    int number;
    Key key;
    bool shift;
};
constexpr Numbered kNumbered[] = {
    {1, Key::home, false}, {2, Key::insert, false},  {3, Key::del, false},
    {4, Key::end, false},  {5, Key::page_up, false}, {6, Key::page_down, false},
    {7, Key::home, false}, {8, Key::end, false},     {11, Key::f1, false},
    {12, Key::f2, false},  {13, Key::f3, false},     {14, Key::f4, false},
    {15, Key::f5, false},  {17, Key::f6, false},     {18, Key::f7, false},
    {19, Key::f8, false},  {20, Key::f9, false},     {21, Key::f10, false},
    {23, Key::f11, false}, {24, Key::f12, false},    {25, Key::f3, true},
    {26, Key::f4, true},   {28, Key::f5, true},      {29, Key::f6, true},
    {31, Key::f7, true},   {32, Key::f8, true},      {33, Key::f9, true},
    {34, Key::f10, true},
};

// The scan code of Alt with an ASCII key: the scan code of the key's place on
// the keyboard, shifted or not.
constexpr std::array<std::uint8_t, 128> make_alt_scans() {
    std::array<std::uint8_t, 128> t{};
    for (int c = 0x20; c < 0x7F; ++c)
        t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(alt_scan(static_cast<char>(c)));
    t[0x7F] = static_cast<std::uint8_t>(scan_code(Key::backspace, {.alt = true}));
    t[0x08] = t[0x7F];
    t[0x0D] = static_cast<std::uint8_t>(scan_code(Key::enter, {.alt = true}));
    t[0x09] = static_cast<std::uint8_t>(scan_code(Key::tab, {.alt = true}));
    return t;
}
constexpr auto kAltScans = make_alt_scans();

// The application keypad's SS3 forms that stand for characters.
std::optional<char> keypad_char(char c) {
    if (c >= 'p' && c <= 'y') return static_cast<char>('0' + (c - 'p'));
    switch (c) {
    case 'M':
        return '\r';
    case 'j':
        return '*';
    case 'k':
        return '+';
    case 'l':
        return ',';
    case 'm':
        return '-';
    case 'n':
        return '.';
    case 'o':
        return '/';
    case 'X':
        return '=';
    default:
        return std::nullopt;
    }
}

// One step of decoding: a key, bytes that decode to nothing, or the need for
// more bytes.
struct Step {
    enum Kind { key, skip, incomplete, report } kind;
    std::size_t length = 0;
    std::string text;
    // A character from 0x80 up: the bytes that came for it.
    std::string typed = {};
    CursorReport where = {};
};
Step key_step(std::size_t length, std::string text) {
    return {Step::key, length, std::move(text)};
}
Step skip_step(std::size_t length) {
    return {Step::skip, length, {}};
}
Step incomplete_step() {
    return {Step::incomplete, 0, {}};
}
Step typed_step(std::string_view bytes, std::optional<std::uint8_t> cp437) {
    return {Step::key, bytes.size(), cp437 ? std::string(1, static_cast<char>(*cp437)) : "",
            std::string(bytes)};
}
Step report_step(std::size_t length, int row, int col) {
    return {Step::report, length, {}, {}, {row, col}};
}

// A parameter list "1;5": missing numbers are 0.
std::vector<int> parameters(std::string_view text) {
    std::vector<int> p{0};
    for (char c : text) {
        if (c == ';') {
            p.push_back(0);
        } else if (c >= '0' && c <= '9') {
            p.back() = std::min(p.back() * 10 + (c - '0'), 10000);
        }
    }
    return p;
}

// Longest control sequence a key sends; longer runs are noise.
constexpr std::size_t kMaxSequence = 32;

// A parameter byte from '<' to '?' marks a private sequence: terminals send
// those only as answers and reports (device attributes, a mode's state, the
// cursor's position with its page, mouse reports), never for a key.
bool private_parameters(std::string_view parameters) {
    return std::any_of(parameters.begin(), parameters.end(),
                       [](char c) { return c >= 0x3C && c <= 0x3F; });
}

bool only_digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The bytes of a mouse report in the oldest form, ESC [ M and three bytes of
// button and position; a terminal sends them only if some program before
// asked for mouse reports and left them on.
constexpr std::size_t kMouseReport = 6;

// CSI (ESC [) or SS3 (ESC O) with parameters and a final byte. rxvt's '$'
// after a number ends a sequence as a final byte would.
Step parse_sequence(std::string_view s, bool ss3) {
    std::size_t i = 2;
    while (i < s.size() && i < kMaxSequence && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
    if (i == s.size()) return incomplete_step();
    const std::string_view parameter_bytes = s.substr(2, i - 2);
    const bool answer = private_parameters(parameter_bytes);
    const char final = s[i];
    if (final == '$' && i > 2 && only_digits(parameter_bytes)) {
        // rxvt: the '$' stands for Shift.
    } else {
        while (i < s.size() && i < kMaxSequence && s[i] >= 0x20 && s[i] <= 0x2F) ++i;
        if (i == s.size()) return incomplete_step();
        if (s[i] < 0x40 || s[i] > 0x7E) return skip_step(i); // cut short by another key
    }
    const std::size_t length = i + 1;
    if (answer) return skip_step(length);
    const char last = s[i];
    if (!ss3 && last == 'M' && i == 2) {
        if (s.size() < kMouseReport) return incomplete_step();
        return skip_step(kMouseReport);
    }
    const auto p = parameters(parameter_bytes);
    const int modifier = p.size() > 1 ? p[1] : 0;
    Modifiers mods = from_parameter(modifier);

    if (ss3) {
        if (last >= 'a' && last <= 'd') { // rxvt: Ctrl with the arrows
            constexpr Key arrows[] = {Key::up, Key::down, Key::right, Key::left};
            return key_step(length, key_text(arrows[last - 'a'], {false, true, false}));
        }
        if (auto k = letter_key(last)) {
            // Some terminals put the modifier in the only parameter: ESC O 2 P.
            if (p.size() == 1 && p[0] > 1) mods = from_parameter(p[0]);
            return key_step(length, letter_key_text(*k, mods));
        }
        if (auto c = keypad_char(last)) return key_step(length, std::string(1, *c));
        return skip_step(length);
    }

    if (last >= 'a' && last <= 'd') { // rxvt: Shift with the arrows
        constexpr Key arrows[] = {Key::up, Key::down, Key::right, Key::left};
        return key_step(length, key_text(arrows[last - 'a'], {true, false, false}));
    }
    if (last == '~' || last == '$' || last == '^' || last == '@') {
        const auto it = std::find_if(std::begin(kNumbered), std::end(kNumbered),
                                     [&](const Numbered& n) { return n.number == p[0]; });
        if (it == std::end(kNumbered)) return skip_step(length);
        if (last == '$') mods.shift = true;
        if (last == '^') mods.ctrl = true;
        if (last == '@') mods.ctrl = mods.shift = true;
        if (it->shift) mods.shift = true;
        return key_step(length, key_text(it->key, mods));
    }
    if (auto k = letter_key(last)) {
        // F1 to F4 as CSI 1;m P..S: a cursor position report, CSI row;col R,
        // has the same shape, and only row 1 could be a key.
        const bool function_key = last >= 'P' && last <= 'S';
        if (last == 'R' && p[0] > 1 && p.size() == 2) return report_step(length, p[0], p[1]);
        if (function_key && p[0] > 1) return skip_step(length);
        // xterm writes CSI 1;m A; older forms give the modifier alone.
        if (p.size() == 1 && p[0] > 1 && last != 'Z') mods = from_parameter(p[0]);
        return key_step(length, letter_key_text(*k, mods));
    }
    return skip_step(length);
}

Step parse_escape(std::string_view s) {
    if (s.size() < 2) return incomplete_step();
    const char b = s[1];
    if (b == '[') {
        if (s.size() < 3) return incomplete_step();
        if (s[2] == '[') { // the Linux console's F1..F5
            if (s.size() < 4) return incomplete_step();
            if (s[3] >= 'A' && s[3] <= 'E')
                return key_step(
                    4, key_text(static_cast<Key>(static_cast<int>(Key::f1) + s[3] - 'A'), {}));
            return skip_step(4);
        }
        return parse_sequence(s, false);
    }
    if (b == 'O') {
        if (s.size() < 3) return incomplete_step();
        return parse_sequence(s, true);
    }
    const auto u = static_cast<unsigned char>(b);
    if (u < 0x80 && kAltScans[u] != 0) return key_step(2, extended_key(kAltScans[u]));
    // Escape followed by a key Alt cannot change: two keys.
    return key_step(1, std::string(1, kEsc));
}

std::string control_key(unsigned char c) {
    if (c == 0x00) return extended_key(kCtrl2Scan);
    if (c == 0x7F) return std::string(1, '\b');
    return std::string(1, static_cast<char>(c));
}

std::optional<std::string> extra_match(const KeyDecoderOptions& options, std::string_view s,
                                       bool& partial) {
    for (const auto& [seq, key] : options.extra_sequences) {
        if (s.substr(0, seq.size()) == seq) return key;
        if (s.size() < seq.size() && std::string_view(seq).substr(0, s.size()) == s) partial = true;
    }
    return std::nullopt;
}

Step step(const KeyDecoderOptions& options, std::string_view s) {
    const auto c = static_cast<unsigned char>(s[0]);
    if (c == static_cast<unsigned char>(kEsc)) {
        Step built_in = parse_escape(s);
        if (built_in.kind == Step::key) return built_in;
        bool partial = false;
        if (auto key = extra_match(options, s, partial)) {
            const auto it =
                std::find_if(options.extra_sequences.begin(), options.extra_sequences.end(),
                             [&](const auto& e) { return s.substr(0, e.first.size()) == e.first; });
            return key_step(it->first.size(), *key);
        }
        if (built_in.kind == Step::incomplete || partial) return incomplete_step();
        return built_in;
    }
    if (c < 0x80) return key_step(1, control_key(c));
    // A character the PC cannot show is no key it could have typed; a
    // command gets it all the same.
    if (!options.utf8) {
        const char32_t cp = options.high_bytes[c - 0x80];
        return typed_step(s.substr(0, 1), cp ? unicode_to_cp437(cp) : std::nullopt);
    }
    char32_t cp = 0;
    const int n = decode_utf8(s, cp);
    if (n == 0) return incomplete_step();
    if (n < 0) return typed_step(s.substr(0, 1), std::nullopt);
    return typed_step(s.substr(0, static_cast<std::size_t>(n)), unicode_to_cp437(cp));
}

} // namespace

KeyDecoder::KeyDecoder() = default;

KeyDecoder::KeyDecoder(KeyDecoderOptions options) : options_(std::move(options)) {
    // Sequences the built-in tables know keep their meaning.
    std::erase_if(options_.extra_sequences, [](const auto& e) {
        return e.first.empty() || e.first[0] != kEsc || parse_escape(e.first).kind == Step::key;
    });
}

void KeyDecoder::feed(std::string_view bytes) {
    held_.append(bytes);
    decode();
}

void KeyDecoder::decode() {
    std::size_t pos = 0;
    while (pos < held_.size()) {
        const Step s = step(options_, std::string_view(held_).substr(pos));
        if (s.kind == Step::incomplete) break;
        pos += s.length;
        if (s.kind == Step::key) queue(s.text, s.typed);
        if (s.kind == Step::report) report_ = s.where;
    }
    held_.erase(0, pos);
}

void KeyDecoder::queue(std::string key, std::string typed) {
    if (keys_.size() < kQueueSize) keys_.push_back({std::move(key), std::move(typed)});
}

std::string KeyDecoder::next() {
    while (!keys_.empty()) {
        std::string key = std::move(keys_.front().key);
        keys_.pop_front();
        if (!key.empty()) return key;
    }
    return "";
}

std::string KeyDecoder::next_for_command() {
    if (keys_.empty()) return "";
    Queued q = std::move(keys_.front());
    keys_.pop_front();
    return q.typed.empty() ? std::move(q.key) : std::move(q.typed);
}

void KeyDecoder::expire() {
    if (held_ == std::string(1, kEsc)) {
        queue(held_);
    } else if (held_.size() == 2 && held_[0] == kEsc) {
        queue(extended_key(kAltScans[static_cast<unsigned char>(held_[1])]));
    } else if (!held_.empty() && static_cast<unsigned char>(held_[0]) >= 0x80) {
        queue({}, held_); // the start of a character whose rest never came
    }
    held_.clear();
}

void KeyDecoder::use_charset(bool utf8, const std::array<char32_t, 128>& high_bytes) {
    options_.utf8 = utf8;
    options_.high_bytes = high_bytes;
}

} // namespace vt
