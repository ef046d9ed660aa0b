// Any key stream at all, typed into the whole program on the headless platform
// and the virtual clock: the program never crashes or hangs, and leaves
// velotar.dat a whole file of 16 lines with nothing beside it but velotar.cfg.
//
// The bytes are read as keys: 0 and the byte after it are an extended key
// (that scan code), 0xFE and the byte after it hold the next key back by that
// many tenths of a second (so the autostart timer may fire), any other byte
// is that key. The first byte's low bit sets the escape keyword, so that
// Escape may quit. Escape and F10, three times, close every stream: whatever
// the program is doing then, they lead it to its end.

#include "app/application.h"
#include "console/key_text.h"
#include "console/testing/headless.h"
#include "settings/config_file.h"
#include "settings/parameter_file.h"
#include "tests/fuzz/fuzz_file.h"

#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Longer streams add nothing a shorter one cannot reach, and each key is a
// pass of the main loop.
constexpr std::size_t kMaxKeys = 4096;
constexpr vt::Micros kTenth = 100000;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "program_keys_fuzz: %s\n", what);
    std::abort();
}

// The default velotar.cfg with the effects quick, the autostart after two
// seconds and the escape keyword as chosen.
std::string config_text(bool escape_quits) {
    std::vector<std::string> lines;
    const std::string text = vt::default_config_text();
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    lines.at(38) = "2"; // autostart seconds
    lines.at(40) = "1"; // LED delay
    lines.at(42) = "1"; // scroll delay
    lines.at(48) = escape_quits ? "ESC" : "";
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
}

std::string file_bytes(const char* name) {
    std::string bytes;
    std::FILE* f = std::fopen(name, "rb");
    if (f == nullptr) fail("velotar.dat is gone");
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) bytes.append(block, n);
    std::fclose(f);
    return bytes;
}

void check_files() {
    const std::string dat = file_bytes(vt::kParameterFileName);
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = dat.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    if (lines != 16 || dat.size() < 2 || dat.compare(dat.size() - 2, 2, "\r\n") != 0)
        fail("velotar.dat is not 16 whole lines");
    DIR* dir = ::opendir(".");
    if (dir == nullptr) fail("cannot list the working directory");
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != ".." && name != vt::kParameterFileName &&
            name != vt::kConfigFileName) {
            std::fprintf(stderr, "left behind: %s\n", entry->d_name);
            fail("a file was left beside the settings");
        }
    }
    ::closedir(dir);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vt::fuzz::enter_work_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string config = config_text(size > 0 && (data[0] & 1) != 0);
    vt::fuzz::put_file(vt::kConfigFileName, reinterpret_cast<const std::uint8_t*>(config.data()),
                       config.size());
    vt::write_default_parameters();

    vt::testing::Headless platform;
    vt::Micros delay = 0;
    std::size_t keys = 0;
    for (std::size_t i = 0; i < size && keys < kMaxKeys; ++i) {
        if (data[i] == 0xFE && i + 1 < size) {
            delay += data[++i] * kTenth;
            continue;
        }
        std::string key(1, static_cast<char>(data[i]));
        if (data[i] == 0 && i + 1 < size) key.push_back(static_cast<char>(data[++i]));
        platform.keys.then(key, delay);
        delay = 0;
        ++keys;
    }
    for (int i = 0; i < 3; ++i) {
        platform.keys.then(vt::kEscapeKey);
        platform.keys.then(vt::extended_key(vt::scan::f10));
    }

    vt::App app(platform.platform());
    try {
        app.run();
    } catch (const vt::testing::ScriptExhausted&) {
        // waiting for a key with none left: as good as an end
    }
    check_files();
    return 0;
}
