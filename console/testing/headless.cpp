/*
 * Plays a key script on the virtual clock, where poll releases the front key only once its time
 * has come and wait moves the clock towards it, and reads model cells back as text.
 */
#include "console/testing/headless.h"

namespace vt::testing {

void ScriptedKeys::then(std::string key, Micros delay) {
    const Micros base = keys_.empty() ? clock_.now() : keys_.back().at;
    keys_.push_back({base + delay, std::move(key)});
}

std::string ScriptedKeys::poll() {
    ++polls_;
    if (keys_.empty() || keys_.front().at > clock_.now()) return "";
    std::string key = std::move(keys_.front().key);
    keys_.pop_front();
    return key;
}

void ScriptedKeys::wait(std::optional<Micros> deadline) {
    if (!keys_.empty() && keys_.front().at <= clock_.now()) return;
    if (keys_.empty() && !deadline) throw ScriptExhausted{};
    // The earlier of deadline and front key ends the wait: with a key at 500 and a deadline of
    // 200, the clock stops at 200.
    Micros until = deadline.value_or(keys_.empty() ? 0 : keys_.front().at);
    if (!keys_.empty() && keys_.front().at < until) until = keys_.front().at;
    clock_.sleep_until(until);
}

std::string row_text(const ScreenModel& model, int row) {
    return cells_text(model, row, 1, kCols);
}

std::string cells_text(const ScreenModel& model, int row, int from, int to) {
    std::string s;
    for (int c = from; c <= to; ++c) s.push_back(static_cast<char>(model.at(row, c).ch));
    return s;
}

} // namespace vt::testing
