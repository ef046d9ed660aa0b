#include "console/commands/command_input.h"

namespace vt {

namespace {

constexpr char kEsc = '\x1b';

// Where the answer that begins at start ends: at the next Escape that starts
// a sequence of its own, not one that ends a string (ESC \).
std::size_t answer_end(std::string_view bytes, std::size_t start) {
    for (std::size_t i = start + 1; i < bytes.size(); ++i)
        if (bytes[i] == kEsc && (i + 1 >= bytes.size() || bytes[i + 1] != '\\')) return i;
    return bytes.size();
}

} // namespace

void CommandInput::add_key(std::string_view bytes) {
    if (bytes.empty()) return;
    // Answers not yet begun give way, the newest first.
    for (std::size_t i = pieces_.size(); i > 0 && size_ + bytes.size() > kLimit; --i) {
        Piece& p = pieces_[i - 1];
        if (!p.answer || (i == 1 && front_written_ > 0)) continue;
        size_ -= p.bytes.size();
        pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(i - 1));
    }
    if (!pieces_.empty() && !pieces_.back().answer) {
        pieces_.back().bytes.append(bytes);
    } else {
        pieces_.push_back({std::string(bytes), false});
    }
    size_ += bytes.size();
    kept_ += bytes.size();
}

void CommandInput::add_answers(std::string_view bytes) {
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = answer_end(bytes, start);
        add_answer(bytes.substr(start, end - start));
        start = end;
    }
}

void CommandInput::add_answer(std::string_view answer) {
    if (size_ + answer.size() > kLimit) return;
    pieces_.push_back({std::string(answer), true});
    size_ += answer.size();
}

std::string_view CommandInput::front() const {
    if (pieces_.empty()) return {};
    return std::string_view(pieces_.front().bytes).substr(front_written_);
}

void CommandInput::written(std::size_t n) {
    while (n > 0 && !pieces_.empty()) {
        Piece& p = pieces_.front();
        const std::size_t left = p.bytes.size() - front_written_;
        const std::size_t now = n < left ? n : left;
        // An answer begun is kept whole from now on.
        if (p.answer && front_written_ == 0) kept_ += p.bytes.size();
        front_written_ += now;
        n -= now;
        if (front_written_ == p.bytes.size()) {
            size_ -= p.bytes.size();
            kept_ -= p.bytes.size();
            pieces_.pop_front();
            front_written_ = 0;
        }
    }
}

void CommandInput::clear() {
    pieces_.clear();
    front_written_ = 0;
    size_ = 0;
    kept_ = 0;
}

} // namespace vt
