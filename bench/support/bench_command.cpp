/*
 * Turns a benchmark's command line into settings, locates the programs to measure from the running
 * executable's own path, and maps failures to an exit code. read_window_settings passes
 * read_options callbacks that write straight into the caller's settings, so values are stored as
 * they are parsed and their range is checked only afterwards.
 */
#include "bench/support/bench_command.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

namespace vt::bench {

namespace {

// The folder of the running benchmark: build/bench.
std::filesystem::path bench_folder() {
    // With the error code the call does not throw: an unreadable link gives an empty path, and
    // built_velotar then returns the relative name velotar.
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
}

} // namespace

std::string built_velotar() {
    return (bench_folder().parent_path() / "velotar").string();
}

std::string built_floor() {
    return (bench_folder() / "terminal_floor").string();
}

bool read_options(const char* bench, int argc, char** argv,
                  const std::vector<ValueOption>& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s: %s wants a value\n", bench, flag.c_str());
            return false;
        }
        // Whatever follows a flag is its value, even another flag: "--program --runs" stores
        // "--runs" as the program.
        const char* value = argv[++i];
        const ValueOption* known = nullptr;
        for (const ValueOption& option : options)
            if (flag == option.flag) known = &option;
        if (known == nullptr) {
            std::fprintf(stderr, "%s: unknown option %s\n", bench, flag.c_str());
            return false;
        }
        known->take(value);
    }
    return true;
}

bool read_window_settings(const char* bench, int argc, char** argv, WindowSettings& settings) {
    if (!read_options(bench, argc, argv,
                      {{"--program", [&](const char* v) { settings.program = v; }},
                       {"--runs", [&](const char* v) { settings.runs = std::atoi(v); }},
                       {"--seconds", [&](const char* v) { settings.seconds = std::atof(v); }}}))
        return false;
    // atoi and atof give 0 for text that is no number, so this refuses it too; the negated
    // comparison also refuses NaN.
    if (settings.runs < 1 || !(settings.seconds > 0)) {
        std::fprintf(stderr, "%s: --runs and --seconds must be positive\n", bench);
        return false;
    }
    return true;
}

int run_or_report_failure(const char* bench, const std::function<int()>& run) {
    try {
        return run();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: FAILED: %s\n", bench, failure.what());
        return 1;
    }
}

} // namespace vt::bench
