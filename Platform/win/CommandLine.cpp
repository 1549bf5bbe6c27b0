/*
 * Holds the process arguments as UTF-16 in one shared vector; setting them again replaces the list
 * behind references already handed out.
 */
#include "Platform/win/CommandLine.h"

#include "Platform/win/CodePage.h"

namespace Platform {
namespace {
std::vector<std::u16string>& Args() {
    static std::vector<std::u16string> args;
    return args;
}
}  // namespace

void SetCommandLineArgs(int argc, char** argv) {
    Args().clear();
    for (int i = 0; i < argc; ++i)
        Args().push_back(Utf8ToUtf16(argv[i] ? argv[i] : ""));
}

const std::vector<std::u16string>& CommandLineArgs() {
    return Args();
}

}  // namespace Platform
