// Stands in for libFuzzer's main in the ordinary build: feeds a fuzz target
// every file named on the command line, or found under a directory named
// there, once each. A target signals a fault by aborting, as under libFuzzer.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

struct Input {
    std::string path;
    std::string bytes;
};

void add_file(const std::filesystem::path& path, std::vector<Input>& inputs) {
    std::ifstream in(path, std::ios::binary);
    inputs.push_back({path.string(), std::string(std::istreambuf_iterator<char>(in), {})});
}

} // namespace

int main(int argc, char** argv) {
    // Read first: a target may change the working directory when it starts.
    std::vector<Input> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path root = std::filesystem::absolute(argv[i]);
        if (!std::filesystem::is_directory(root)) {
            add_file(root, inputs);
            continue;
        }
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            if (entry.is_regular_file()) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files) add_file(file, inputs);
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "%s: no inputs\n", argv[0]);
        return 2;
    }
    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
    for (const Input& input : inputs) {
        std::fprintf(stderr, "%s\n", input.path.c_str());
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.bytes.data()),
                               input.bytes.size());
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
