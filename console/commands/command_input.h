#pragma once
// What waits to be written to a running command's terminal: the keys typed
// for it and the emulator's answers to its queries, in the order they came.
// Together they never take more than kLimit bytes, however long the command
// goes without reading: a key is taken from the keyboard only while there is
// room for it (the rest waits in the terminal), and an answer that does not
// fit is dropped. Keys come first: to make room for a key, answers not yet
// begun are dropped, the newest first. Answers are dropped whole, so the
// command never reads half of one.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace vt {

class CommandInput {
  public:
    static constexpr std::size_t kLimit = 4096;
    // More than the longest key a key text is encoded to.
    static constexpr std::size_t kKeyRoom = 32;

    // Whether one more key would fit, once answers make room for it.
    bool has_room_for_key() const { return kept_ + kKeyRoom <= kLimit; }
    // A key's bytes, taken only when has_room_for_key().
    void add_key(std::string_view bytes);
    // The emulator's answers, as it gives them: one or more whole sequences.
    void add_answers(std::string_view bytes);

    bool empty() const { return pieces_.empty(); }
    std::size_t size() const { return size_; }
    // The bytes to write next, at the front of the queue.
    std::string_view front() const;
    // n bytes of front() have been written.
    void written(std::size_t n);
    void clear();

  private:
    struct Piece {
        std::string bytes;
        bool answer = false;
    };
    void add_answer(std::string_view answer);

    std::deque<Piece> pieces_;
    // Bytes of the front piece already written.
    std::size_t front_written_ = 0;
    std::size_t size_ = 0;
    // Bytes that are not dropped to make room: keys, and an answer begun.
    std::size_t kept_ = 0;
};

} // namespace vt
