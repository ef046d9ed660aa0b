// Inputs that once troubled a reader, or were made to: each is fed to both
// readers, which must give values or fail with a code of the program's
// numbering. The parameter reader's whole record is checked against the
// file's lines, and the program's save must keep it. Inputs the fuzz targets
// find go into the same directory.

#include "console/run_error.h"
#include "console/testing/temp_dir.h"
#include "console/text_file.h"
#include "settings/config_file.h"
#include "settings/parameter_file.h"
#include "tests/support/crlf.h"
#include "tests/support/failure_codes.h"
#include "tests/support/settings_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vt::testing {
namespace {

std::vector<std::string> regression_inputs() {
    std::vector<std::string> paths;
    const std::filesystem::path dir =
        std::filesystem::path(VELOTAR_TEST_DATA) / "settings" / "fuzz-regressions";
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file()) paths.push_back(entry.path().string());
    return paths;
}

void expect_known_code(const RunError& failure) {
    EXPECT_NE("Unprintable error", standard_message(failure.code())) << failure.code();
}

// velotar.dat's record worked out apart from the reader: lines end at CR LF, a
// lone LF or a lone CR, a last line needs no end, each keeps at most
// kMaxLineLength bytes, and the values are lines 8 to 16. None when the bytes
// hold fewer than 16 lines.
std::optional<std::vector<std::string>> expected_values(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < bytes.size() && lines.size() < 16) {
        const std::size_t end = std::min(bytes.find_first_of("\r\n", pos), bytes.size());
        lines.push_back(bytes.substr(pos, std::min(end - pos, kMaxLineLength)));
        pos = end;
        if (pos < bytes.size()) pos += bytes.compare(pos, 2, "\r\n") == 0 ? 2 : 1;
    }
    if (lines.size() < 16) return std::nullopt;
    return std::vector<std::string>(lines.begin() + 7, lines.end());
}

using D = DriverSettings;
constexpr std::pair<const char*, std::string D::*> kFields[] = {
    {"tfpcx_com", &D::tfpcx_com},         {"tfpcx_baud", &D::tfpcx_baud},
    {"tfpcx_buffers", &D::tfpcx_buffers}, {"tfpcx_channels", &D::tfpcx_channels},
    {"tfpcx_ini", &D::tfpcx_ini},         {"pctnc_com", &D::pctnc_com},
    {"pctnc_irq", &D::pctnc_irq},         {"pctnc_baud", &D::pctnc_baud},
    {"terminal_mode", &D::terminal_mode},
};

std::vector<std::string> values_of(const DriverSettings& settings) {
    std::vector<std::string> values;
    for (const auto& [name, field] : kFields) values.push_back(settings.*field);
    return values;
}

TEST(FuzzRegressions, TheConfigReaderGivesValuesOrAKnownCode) {
    const std::vector<std::string> inputs = regression_inputs();
    ASSERT_FALSE(inputs.empty());
    for (const std::string& path : inputs) {
        SCOPED_TRACE(path);
        TempDir dir;
        const std::string bytes = read_file(path);
        write_file(kConfigFileName, bytes);
        try {
            MenuConfig config;
            const bool complete = read_config(config);
            EXPECT_EQ(complete, !config.sr_flag_color.empty());
            for (const std::string* text :
                 {&config.sr_flag_color, &config.external_program, &config.escape_keyword})
                EXPECT_LE(text->size(), kMaxLineLength);
        } catch (const RunError& failure) {
            expect_known_code(failure);
        }
    }
}

TEST(FuzzRegressions, TheParameterReaderGivesTheWholeRecordAndTheSaveKeepsIt) {
    for (const std::string& path : regression_inputs()) {
        SCOPED_TRACE(path);
        TempDir dir;
        const std::string bytes = read_file(path);
        write_file(kParameterFileName, bytes);
        const auto expected = expected_values(bytes);
        DriverSettings settings;
        if (!expected) {
            EXPECT_EQ(error_code_of([&] { read_parameters(settings); }), 62);
            continue;
        }
        ASSERT_EQ(error_code_of([&] { read_parameters(settings); }), 0);
        EXPECT_EQ(values_of(settings), *expected);

        // The program's own save, read back.
        DriverSettings again;
        ASSERT_EQ(error_code_of([&] {
                      write_parameters(settings);
                      read_parameters(again);
                  }),
                  0);
        for (const auto& [name, field] : kFields) EXPECT_EQ(again.*field, settings.*field) << name;
        std::vector<std::string> stored = split_crlf(fixture("default.dat"));
        stored.resize(7);
        for (const std::string& value : *expected) stored.push_back(value);
        EXPECT_EQ(read_file(kParameterFileName), join_crlf(stored));
    }
}

} // namespace
} // namespace vt::testing
