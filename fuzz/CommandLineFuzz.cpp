// The program's command line as the process receives it: the input's NUL-separated parts are
// the arguments, in whatever bytes they come.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/win/CommandLine.h"
#include "fuzz/support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    const auto parts = FuzzSupport::SplitInput(data, size, std::string_view("\0", 1));
    std::vector<std::string> texts(parts.begin(), parts.end());
    std::vector<char*> argv;
    for (std::string& t : texts)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    Platform::SetCommandLineArgs(static_cast<int>(texts.size()), argv.data());
    const auto& args = Platform::CommandLineArgs();
    if (args.size() != texts.size()) __builtin_trap();
    // The words the program looks for.
    if (args.size() >= 2) {
        volatile bool known = args[1] == u"setting" || args[1] == u"boot" || args[1] == u"cheat";
        (void)known;
    }
    return 0;
}
