// Any bytes at all as velotar.dat: the reader gives values or a RunError with a
// known code, never a crash, a hang or unbounded memory. Whatever it reads, the
// file written from those values reads back as the same values.

#include "console/text_file.h"
#include "settings/parameter_file.h"
#include "tests/fuzz/fuzz_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using D = vt::DriverSettings;
constexpr std::string D::*kFields[] = {
    &D::tfpcx_com, &D::tfpcx_baud, &D::tfpcx_buffers, &D::tfpcx_channels, &D::tfpcx_ini,
    &D::pctnc_com, &D::pctnc_irq,  &D::pctnc_baud,    &D::terminal_mode,
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vt::fuzz::enter_work_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vt::fuzz::put_file(vt::kParameterFileName, data, size);
    vt::DriverSettings settings;
    try {
        vt::read_parameters(settings);
    } catch (const vt::RunError& failure) {
        vt::fuzz::expect_known_code(failure);
        return 0;
    }
    for (auto field : kFields) {
        if ((settings.*field).size() > vt::kMaxLineLength) std::abort();
    }
    const std::string text = vt::parameter_file_text(settings);
    vt::fuzz::put_file(vt::kParameterFileName, reinterpret_cast<const std::uint8_t*>(text.data()),
                       text.size());
    vt::DriverSettings again;
    vt::read_parameters(again);
    for (auto field : kFields) {
        if (settings.*field != again.*field) std::abort();
    }
    return 0;
}
