// Inputs that once troubled a reader, or were made to: each is fed to both
// readers, which must give values or fail with a code of the program's
// numbering. Inputs the fuzz targets find go into the same directory.

#include "console/run_error.h"
#include "console/testing/temp_dir.h"
#include "console/text_file.h"
#include "settings/config_file.h"
#include "settings/parameter_file.h"
#include "tests/support/crlf.h"
#include "tests/support/failure_codes.h"
#include "tests/support/settings_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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

TEST(FuzzRegressions, BothReadersGiveValuesOrAKnownCode) {
    const std::vector<std::string> inputs = regression_inputs();
    ASSERT_FALSE(inputs.empty());
    for (const std::string& path : inputs) {
        SCOPED_TRACE(path);
        TempDir dir;
        const std::string bytes = read_file(path);
        write_file(kConfigFileName, bytes);
        write_file(kParameterFileName, bytes);
        try {
            MenuConfig config;
            const bool complete = read_config(config);
            EXPECT_EQ(complete, !config.sr_flag_color.empty());
            EXPECT_LE(config.external_program.size(), kMaxLineLength);
        } catch (const RunError& failure) {
            expect_known_code(failure);
        }
        try {
            DriverSettings settings;
            read_parameters(settings);
            EXPECT_LE(settings.tfpcx_com.size(), kMaxLineLength);
        } catch (const RunError& failure) {
            expect_known_code(failure);
        }
    }
}

} // namespace
} // namespace vt::testing
