#include "settings/parameter_file.h"

#include "console/run_error.h"
#include "console/text_file.h"
#include "settings/credits.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <string_view>
#include <utility>

namespace vt {

namespace {

constexpr std::size_t kHeaderWidth = 54;

constexpr std::string_view kTitle = "#  VELO-TAR v2.2  (Final)         ";
static_assert(kTitle.size() + kParameterCredit.size() + 5 == kHeaderWidth);

constexpr std::string_view kWarning = "#  Deze file NIET editten of veranderen !!!!         #";
static_assert(kWarning.size() == kHeaderWidth);

// The value lines, in file order (lines 8 to 16).
using D = DriverSettings;
constexpr std::array<std::string D::*, 9> kFields = {
    &D::tfpcx_com, &D::tfpcx_baud, &D::tfpcx_buffers, &D::tfpcx_channels, &D::tfpcx_ini,
    &D::pctnc_com, &D::pctnc_irq,  &D::pctnc_baud,    &D::terminal_mode,
};

std::array<std::string, 7> header_lines() {
    const std::string rule(kHeaderWidth, '#');
    const std::string blank = "#" + std::string(kHeaderWidth - 2, ' ') + "#";
    const std::string title = std::string(kTitle) + std::string(kParameterCredit) + "    #";
    return {rule, blank, title, blank, std::string(kWarning), blank, rule};
}

// The defaults as the file holds them: "800" and "38400" without the trailing
// blank of their option list entries, and "NO" closed by byte 255.
DriverSettings default_settings() {
    return {"2", "1200", "800", "10", "YES", "1", "4", "38400", std::string("NO\xff")};
}

template <typename Writer> void write_lines(Writer& file, const DriverSettings& settings) {
    for (const std::string& line : header_lines()) file.write_line(line);
    for (auto field : kFields) file.write_line(settings.*field);
}

} // namespace

void read_parameters(DriverSettings& settings) {
    DriverSettings read;
    InputFile file(kParameterFileName);
    for (std::size_t i = 0; i < header_lines().size(); ++i) file.read_line();
    for (auto field : kFields) read.*field = file.read_line();
    file.close();
    settings = std::move(read);
}

void write_parameters(const DriverSettings& settings) {
    // The file is replaced whole, never deleted first: at every moment it is
    // either the old file or the new one. A file that has gone since it was
    // read still fails as file not found, as the save always has.
    struct stat st {};
    if (::lstat(kParameterFileName, &st) != 0) raise_errno(errno);
    AtomicFileWriter file(kParameterFileName);
    write_lines(file, settings);
    file.commit();
}

void remove_unfinished_saves() {
    AtomicFileWriter::remove_leftovers(kParameterFileName);
}

void write_default_parameters() {
    // As a save: the file takes the name only once it is whole, so that a
    // write cut short leaves no file for a later start to take for the
    // operator's, and whatever stands under the name is replaced, never
    // written through.
    AtomicFileWriter file(kParameterFileName);
    write_lines(file, default_settings());
    file.commit();
}

std::string parameter_file_text(const DriverSettings& settings) {
    struct Collect {
        std::string text;
        void write_line(std::string_view line) {
            text.append(line);
            text.append("\r\n");
        }
    } collect;
    write_lines(collect, settings);
    return std::move(collect.text);
}

} // namespace vt
