// Any bytes at all as a command's output, through the whole way they take: the
// input guard, the terminal emulator, the model writer and the screen model.
// No crash, no hang, the cursor always on the screen, and the answers the
// emulator gives bounded by what was asked. The command never reads: what
// waits for it, keys and answers together, stays within its bound.
//
// The first byte chooses where the output is cut in two, so that pieces held
// from one read to the next are covered as well.

#include "console/commands/command_input.h"
#include "console/commands/vterm_model_writer.h"
#include "console/screen_model.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t cut = data[0] % size;
    const std::string_view output(reinterpret_cast<const char*>(data) + 1, size - 1);

    vt::ScreenModel model;
    model.screen_mode(0);
    model.locate(12, 40);
    {
        vt::VtermModelWriter writer(model);
        vt::CommandInput unread;
        std::size_t answered = 0;
        const auto take_answers = [&] {
            const std::string answers = writer.take_input();
            answered += answers.size();
            unread.add_answers(answers);
        };
        writer.feed(output.substr(0, cut));
        take_answers();
        if (unread.has_room_for_key()) {
            writer.press("a");
            unread.add_key(writer.take_input());
        }
        writer.feed(output.substr(std::min(cut, output.size())));
        take_answers();
        // Each sequence asks for at most a short answer.
        if (answered > 64 * (size + 1)) std::abort();
        if (unread.size() > vt::CommandInput::kLimit) std::abort();
        writer.finish();
    }
    if (model.row() < 1 || model.row() > vt::kRows || model.col() < 1 ||
        model.col() > vt::kCols + 1)
        std::abort();
    return 0;
}
