// Replays every file of the folders or files given on the command line through the fuzz target
// named first, so that the seeds run as ordinary tests under the sanitizer build.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "FuzzTargets.h"

namespace {

bool Replay(const SFuzzTarget& target, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    target.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const SFuzzTarget* target = nullptr;
    for (size_t i = 0; argc > 1 && i < kFuzzTargetCount; ++i)
        if (std::strcmp(kFuzzTargets[i].name, argv[1]) == 0) target = &kFuzzTargets[i];
    if (target == nullptr) {
        std::fprintf(stderr, "usage: %s TARGET SEED-FOLDER-OR-FILE...; no target named %s\n", argv[0],
                     argc > 1 ? argv[1] : "(none)");
        return 2;
    }
    size_t count = 0;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path arg = argv[i];
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else {
            files.push_back(arg);
        }
        for (const auto& file : files) {
            if (!Replay(*target, file)) return 1;
            ++count;
        }
    }
    // A target without seeds tests nothing: fail so that it is noticed.
    if (count == 0) {
        std::fprintf(stderr, "no seeds\n");
        return 1;
    }
    std::printf("%zu seeds replayed\n", count);
    return 0;
}
