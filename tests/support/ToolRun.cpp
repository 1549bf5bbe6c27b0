/*
 * Locates built tools through TALVONEX_BIN_DIR or, without it, the running executable.
 */
#include "tests/support/ToolRun.h"

#include <cstdlib>

namespace TestSupport {

std::filesystem::path BinDir() {
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    // /b/tests/run gives /b.
    return binDir ? std::filesystem::path(binDir)
                  : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

std::string ToolPath(const std::string& name) {
    return (BinDir() / "tools" / name).string();
}

}  // namespace TestSupport
