/*
 * Builds lists of variable definitions and packs them, through the tool's writers, into an archive
 * with a single entry.
 */
#include "tests/support/VarDefsKit.h"

#include "Common/ScenarioControl/QavVariableDataBase.h"
#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Platform/win/CodePage.h"
#include "tools/lib/PavoWriter.h"

namespace TestSupport {

std::vector<Tools::SVarInput> VarRun(const std::string& prefix, DWORD count, bool local, DWORD first) {
    std::vector<Tools::SVarInput> run;
    for (DWORD i = 0; i < count; ++i) {
        // The flag is combined with the index while the name keeps the plain number: prefix "l",
        // first 2, local gives id 0x8002 and name "l2".
        run.push_back({(local ? VAR_ID_LOCAL : 0u) | (first + i),
                       Platform::Utf8ToUtf16(prefix + std::to_string(first + i))});
    }
    return run;
}

std::vector<Tools::SVarInput> Join(std::vector<Tools::SVarInput> a, const std::vector<Tools::SVarInput>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bool WriteVarArchive(const std::filesystem::path& folder, const std::vector<Tools::SVarInput>& entries,
                     const Tools::SVarFaults& faults) {
    Tools::SPavoInput entry;
    entry.name = VAR_ENTRY_NAME;
    // The && stops before the archive is written when the definitions are refused, so no new
    // qav.arc appears then.
    return Tools::BuildVarFile(entries, faults, &entry.data) &&
           Tools::WritePavoArchive((folder / "qav.arc").string(), {entry}, {});
}

}  // namespace TestSupport
