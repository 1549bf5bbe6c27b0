// The program's command line, as the process received it: argument 0 is the program.
#pragma once

#include <string>
#include <vector>

namespace Platform {
// Set once by the process entry, before the main routine runs.
void SetCommandLineArgs(int argc, char** argv);
const std::vector<std::u16string>& CommandLineArgs();
}  // namespace Platform
