#pragma once
// What both reader fuzz targets share: a private working directory, so that the
// readers open their files by their usual names, and a check that a failure
// carries one of the codes the program knows.

#include "console/run_error.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vt::fuzz {

inline std::string& work_dir() {
    static std::string dir;
    return dir;
}

inline void leave_work_dir() {
    if (work_dir().empty()) return;
    // Only the one file a target writes lives there.
    if (::chdir("/") == 0) {
        std::remove((work_dir() + "/velotar.cfg").c_str());
        std::remove((work_dir() + "/velotar.dat").c_str());
        ::rmdir(work_dir().c_str());
    }
}

inline void enter_work_dir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/velotar-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) std::abort();
    work_dir() = pattern;
    std::atexit(leave_work_dir);
}

// Replaces the file with exactly these bytes.
inline void put_file(const char* name, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    if (std::fclose(f) != 0) std::abort();
}

// A reader may fail, but only with a code of the program's numbering.
inline void expect_known_code(const RunError& failure) {
    if (standard_message(failure.code()) == "Unprintable error") std::abort();
}

} // namespace vt::fuzz
