/*
 * Reads, writes and edits a configuration file whose values are known by line number. config_lines
 * checks the shape before returning, so its callers can index by the line constants, and
 * write_config puts back the CR LF it strips. replace_line edits the raw text without those
 * checks.
 */
#include "bench/support/velotar_cfg.h"

#include "bench/support/bench_command.h"
#include "console/testing/temp_dir.h"

#include <fstream>

namespace vt::bench {

std::vector<std::string> config_lines(const std::string& path) {
    const std::string text = testing::read_file(path);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // "a\r\nb\r\n" moves start from 0 to 3 to 6, the size, so the final CR LF adds no empty line.
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            throw BenchFailure(path + ": a line without CR LF at byte " + std::to_string(start));
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (lines.size() != kConfigLines)
        throw BenchFailure(path + ": " + std::to_string(lines.size()) + " lines, expected " +
                           std::to_string(kConfigLines));
    for (int n : {kAutostartLine, kLedDelayLine, kScrollDelayLine}) {
        const std::string& value = lines[static_cast<std::size_t>(n - 1)];
        if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
            throw BenchFailure(path + ": line " + std::to_string(n) + " is \"" + value +
                               "\", expected a number");
    }
    return lines;
}

void write_config(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary);
    for (const std::string& line : lines) out << line << "\r\n";
    // Flushing here brings out a write error that would go unnoticed in the destructor.
    if (!out.flush()) throw BenchFailure("cannot write " + path);
}

void replace_line(const std::string& path, int n, const std::string& value) {
    std::string text = testing::read_file(path);
    std::size_t start = 0;
    for (int i = 1; i < n; ++i) {
        start = text.find("\r\n", start);
        if (start == std::string::npos) throw BenchFailure(path + " has fewer lines than expected");
        start += 2;
    }
    const std::size_t end = text.find("\r\n", start);
    // The range stops before the CR LF, so the line keeps its ending whatever the new value's
    // length.
    text.replace(start, end - start, value);
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace vt::bench
