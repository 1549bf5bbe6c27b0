// The build tree's programs, as the tool tests run them.
#pragma once

#include <filesystem>
#include <string>

namespace TestSupport {

// The build tree: from the environment, else the folder above this test program's.
std::filesystem::path BinDir();
// A tool of the build tree (tools/NAME).
std::string ToolPath(const std::string& name);

}  // namespace TestSupport
