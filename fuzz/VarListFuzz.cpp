// The varfile tool's "id name" list. A list the tool accepts makes a file the program reads
// whole, with every name found again under its id.
#include <cstdint>
#include <string>
#include <vector>

#include "Common/ScenarioControl/QavVariableDataBase.h"
#include "fuzz/support/FuzzInput.h"
#include "tools/lib/VarWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    std::vector<Tools::SVarInput> entries;
    std::string error;
    if (!Tools::ParseVarList(std::string(reinterpret_cast<const char*>(data), size), &entries, &error))
        return 0;
    std::vector<BYTE> bytes;
    if (!Tools::BuildVarFile(entries, {}, &bytes, &error)) return 0;

    const std::u16string path = FuzzSupport::WriteInput("list.var", std::string(bytes.begin(), bytes.end()));
    CRWFile file;
    if (FAILED(file.Open(path.c_str(), true, false, false))) return 0;
    CQavVariableDataBase database;
    if (FAILED(ParseVarFile(&file, &database))) __builtin_trap();
    for (const Tools::SVarInput& e : entries) {
        const SQavVariable* found = database.Find(e.name.c_str());
        if (!found || found->id != e.id) __builtin_trap();
    }
    return 0;
}
