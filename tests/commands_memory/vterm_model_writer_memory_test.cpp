// The model writer when memory runs out inside libvterm's callbacks. A test
// program of its own, for it replaces the global operator new: an allocation
// can be made to fail on demand.

#include "console/commands/vterm_model_writer.h"
#include "console/screen_model.h"
#include "console/testing/headless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

namespace {

// The allocation that fails: the next one once armed, then none again.
bool g_fail_next = false;

void* allocate(std::size_t size) {
    if (g_fail_next) {
        g_fail_next = false;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace vt::testing {
namespace {

// Text around three queries for the device's attributes: the emulator's
// answers outgrow the writer's empty queue for them at the third, which
// allocates in the callback that takes them.
const std::string kOutput = "AB\x1b[c\x1b[c\x1b[cCD";

TEST(ModelWriterOutOfMemory, AFailureInACallbackIsRaisedOnceTheEmulatorHasReadItsInput) {
    ScreenModel model;
    model.screen_mode(0);
    VtermModelWriter writer(model);
    // Once through, so that every buffer of the writer's own has its room;
    // then back to the row's start.
    writer.feed(kOutput);
    writer.feed("\r");
    ASSERT_FALSE(writer.take_input().empty());

    g_fail_next = true;
    EXPECT_THROW(writer.feed(kOutput), std::bad_alloc);
    ASSERT_FALSE(g_fail_next) << "no allocation failed";

    // The emulator read the text after the failure too (drawing nothing
    // more): its cursor stands behind CD, not where the failure came.
    writer.finish();
    EXPECT_EQ(model.row(), 1);
    EXPECT_EQ(model.col(), 5);
}

} // namespace
} // namespace vt::testing
