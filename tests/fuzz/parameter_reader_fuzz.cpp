// Any bytes at all as velotar.dat: the reader gives values or a RunError with a
// known code, never a crash, a hang or unbounded memory. Whatever it reads, the
// program's own save stores as the header and the nine values in CR LF lines,
// which read back as the same values, with no other file left behind.

#include "console/text_file.h"
#include "settings/parameter_file.h"
#include "tests/fuzz/fuzz_file.h"

#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using D = vt::DriverSettings;
constexpr std::string D::*kFields[] = {
    &D::tfpcx_com, &D::tfpcx_baud, &D::tfpcx_buffers, &D::tfpcx_channels, &D::tfpcx_ini,
    &D::pctnc_com, &D::pctnc_irq,  &D::pctnc_baud,    &D::terminal_mode,
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "parameter_reader_fuzz: %s\n", what);
    std::abort();
}

std::string file_bytes(const char* name) {
    std::string bytes;
    std::FILE* f = std::fopen(name, "rb");
    if (f == nullptr) fail("cannot open the file back");
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) bytes.append(block, n);
    std::fclose(f);
    return bytes;
}

// The seven header lines as the program writes them, CR LF ended.
std::string& header() {
    static std::string lines;
    return lines;
}

// The working directory holds velotar.dat and nothing else.
bool only_the_parameter_file() {
    DIR* dir = ::opendir(".");
    if (dir == nullptr) return false;
    bool only = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != ".." && name != vt::kParameterFileName) only = false;
    }
    ::closedir(dir);
    return only;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vt::fuzz::enter_work_dir();
    // The header the save must write, from the program's own default file.
    vt::write_default_parameters();
    const std::string defaults = file_bytes(vt::kParameterFileName);
    std::size_t end = 0;
    for (int line = 0; line < 7; ++line) end = defaults.find("\r\n", end) + 2;
    header() = defaults.substr(0, end);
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
        if ((settings.*field).size() > vt::kMaxLineLength) fail("a value longer than a line");
    }
    vt::DriverSettings again;
    try {
        vt::write_parameters(settings);
        vt::read_parameters(again);
    } catch (const vt::RunError&) {
        fail("saving what was read failed");
    }
    for (auto field : kFields) {
        if (settings.*field != again.*field) fail("the saved file reads back otherwise");
    }
    std::string stored = header();
    for (auto field : kFields) stored += settings.*field + "\r\n";
    if (file_bytes(vt::kParameterFileName) != stored) fail("the save wrote other bytes");
    if (!only_the_parameter_file()) fail("the save left a file behind");
    return 0;
}
