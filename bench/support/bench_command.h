#pragma once
// What every benchmark program around a run of the real program needs: its
// failure, its command line and the program it measures by default.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vt::bench {

// A run that cannot give an honest figure.
struct BenchFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The velotar beside the benchmark's build folder: build/velotar for
// build/bench/<benchmark>.
std::string built_velotar();
// The floor program the benchmarks are built with: build/bench/terminal_floor.
std::string built_floor();

// An option of the command line that takes a value: "--runs 3".
struct ValueOption {
    const char* flag;
    std::function<void(const char* value)> take;
};

// Reads the command line as flag and value pairs, giving each value to its
// option. A flag without a value after it, or one not among the options, is
// told on standard error as "<bench>: ..." and gives false.
bool read_options(const char* bench, int argc, char** argv,
                  const std::vector<ValueOption>& options);

// The command line of a benchmark that measures the program over a window:
// [--program PATH] [--runs N] [--seconds S].
struct WindowSettings {
    std::string program = built_velotar();
    int runs = 3;
    double seconds = 5;
};

// Reads the window's options into settings. A command line read_options
// refuses, or runs or seconds that are not positive, is told on standard
// error as "<bench>: ..." and gives false.
bool read_window_settings(const char* bench, int argc, char** argv, WindowSettings& settings);

// The benchmark's exit code: what run returns, or 1 after
// "<bench>: FAILED: <what>" on standard error when it throws.
int run_or_report_failure(const char* bench, const std::function<int()>& run);

} // namespace vt::bench
