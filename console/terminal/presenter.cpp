/*
 * Turns changes of the model, the size or the terminal's content into single writes, leaving the
 * escape sequences themselves to the render functions. present, resize and repaint end in show,
 * which compares the wanted image with shown_, the picture the terminal is taken to hold; an empty
 * shown_ forces a whole paint. started_ and taken_over_ go from false to true once and never back,
 * so inline output can only come before the first picture.
 */
#include "console/terminal/presenter.h"

#include <algorithm>
#include <utility>

namespace vt {

TerminalPresenter::TerminalPresenter(TerminalOutput& out, TerminalCapabilities caps,
                                     TerminalSize size, const SizeNotice& notice)
    : out_(out), caps_(std::move(caps)), size_(size), notice_(notice) {}

void TerminalPresenter::present(const ScreenModel& model) {
    if (!model.display_set()) return;
    // The hot path: an idle program presents the same model over and over.
    if (taken_over_ && model.generation() == generation_ && model.row() == model_row_ &&
        model.col() == model_col_)
        return;
    generation_ = model.generation();
    model_row_ = model.row();
    model_col_ = model.col();
    wanted_ = image_of(model);
    last_row_used_ = model.last_row_used();
    std::string bytes;
    if (!taken_over_) {
        // Push what the terminal showed into its history, as a full screen
        // of line ends at the bottom does, before the screen is painted.
        bytes = start_bytes();
        bytes += "\x1b[" + std::to_string(size_.rows) + "H";
        bytes.append(static_cast<std::size_t>(size_.rows), '\n');
        // Set before show runs: leave_bytes gives nothing for a started terminal that is not taken
        // over, so show would publish an empty string.
        taken_over_ = true;
    }
    show(std::move(bytes));
}

void TerminalPresenter::show(std::string bytes) {
    if (too_small()) {
        if (!notice_shown_) {
            notice_shown_ = true;
            // With no picture on record, leave_bytes picks the notice's ending, and the next large
            // enough size paints everything.
            shown_.reset();
            publish_leave_bytes();
            out_.write(bytes + render_too_small(notice_.text(size_, kSmallestTerminal), size_.rows,
                                                size_.cols, caps_));
        } else if (!bytes.empty()) {
            out_.write(bytes);
        }
        return;
    }
    notice_shown_ = false;
    const ScreenImage view = view_of(wanted_, last_row_used_, size_.rows);
    if (!shown_) bytes += render_outside(size_, view.rows, caps_);
    std::string picture = render_screen(shown_ ? &*shown_ : nullptr, view, caps_, size_);
    if (bytes.empty())
        bytes = std::move(picture);
    else
        bytes += picture;
    // The leave bytes depend on the shown picture only through its cursor, so other cell changes
    // need no publishing. This is worked out before shown_ is overwritten.
    const bool cursor_moved =
        !shown_ || shown_->cursor_row != view.cursor_row || shown_->cursor_col != view.cursor_col;
    shown_ = view;
    // The bytes that leave this picture are in place before it is written:
    // a signal that comes once any of it is on the terminal finds them.
    if (cursor_moved) publish_leave_bytes();
    if (!bytes.empty()) out_.write(bytes);
}

std::string TerminalPresenter::start_bytes() {
    if (started_) return {};
    started_ = true;
    return std::exchange(lead_, {}) + render_start(caps_);
}

void TerminalPresenter::lead_with(std::string bytes) {
    if (started_) return;
    lead_ += bytes;
    publish_leave_bytes();
}

void TerminalPresenter::write_inline(std::string_view cp437_text, bool line_end,
                                     std::uint8_t attr) {
    // Text written over the picture would change cells without shown_ knowing.
    if (taken_over_) return;
    out_.write(start_bytes() + render_inline(cp437_text, line_end, attr, caps_));
}

void TerminalPresenter::resize(TerminalSize size) {
    size_ = size;
    repaint();
}

void TerminalPresenter::repaint() {
    shown_.reset();
    // Lets show write the notice again, wrapped for the new size.
    notice_shown_ = false;
    if (taken_over_) show();
}

void TerminalPresenter::leave() {
    const std::string bytes = leave_bytes();
    if (!bytes.empty()) out_.write(bytes);
}

std::string TerminalPresenter::leave_bytes() const {
    if (!started_) return lead_;
    // Inline output resets its attributes itself, so nothing is left to undo.
    if (!taken_over_) return {};
    if (!shown_) return render_leave_notice(caps_);
    return render_leave(*shown_, caps_);
}

void TerminalPresenter::on_leave_bytes(std::function<void(std::string_view)> listener) {
    leave_listener_ = std::move(listener);
    publish_leave_bytes();
}

void TerminalPresenter::publish_leave_bytes() {
    if (!leave_listener_) return;
    std::string bytes = leave_bytes();
    // published_ starts empty, so a listener hears nothing until there are bytes to write.
    if (bytes == published_) return;
    published_ = std::move(bytes);
    leave_listener_(published_);
}

} // namespace vt
