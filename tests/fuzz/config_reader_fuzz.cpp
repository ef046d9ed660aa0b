// Any bytes at all as velotar.cfg: the reader gives values or a RunError with a
// known code, never a crash, a hang or unbounded memory.

#include "console/text_file.h"
#include "settings/config_file.h"
#include "tests/fuzz/fuzz_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vt::fuzz::enter_work_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vt::fuzz::put_file(vt::kConfigFileName, data, size);
    vt::MenuConfig config;
    try {
        const bool complete = vt::read_config(config);
        if (complete == config.sr_flag_color.empty()) std::abort();
        for (const std::string* text :
             {&config.sr_flag_color, &config.external_program, &config.escape_keyword}) {
            if (text->size() > vt::kMaxLineLength) std::abort();
        }
    } catch (const vt::RunError& failure) {
        vt::fuzz::expect_known_code(failure);
    }
    return 0;
}
