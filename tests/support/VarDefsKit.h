// Scenario variable definitions for tests: runs of globals and locals, and "qav.arc" holding
// the definitions file in a data folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/lib/VarWriter.h"

namespace TestSupport {

// `count` variables named prefix + number ("g0", "g1", ...) with indices from `first`; locals
// carry id bit 15.
std::vector<Tools::SVarInput> VarRun(const std::string& prefix, DWORD count, bool local, DWORD first = 0);
std::vector<Tools::SVarInput> Join(std::vector<Tools::SVarInput> a, const std::vector<Tools::SVarInput>& b);

// Writes <folder>/qav.arc with the definitions file as its entry; false when either writer
// refuses.
bool WriteVarArchive(const std::filesystem::path& folder, const std::vector<Tools::SVarInput>& entries,
                     const Tools::SVarFaults& faults = {});

}  // namespace TestSupport
