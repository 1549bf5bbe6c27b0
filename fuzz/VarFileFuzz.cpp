// The scenario variable definitions file ("VAR") as the script archive holds it.
#include <cstdint>

#include "Common/ScenarioControl/QavVariableDataBase.h"
#include "fuzz/support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    const std::u16string path =
        FuzzSupport::WriteInput("defs.var", std::string_view(reinterpret_cast<const char*>(data), size));
    CRWFile file;
    if (FAILED(file.Open(path.c_str(), true, false, false))) return 0;
    CQavVariableDataBase database;
    ParseVarFile(&file, &database);
    // Every record read is found again by its name.
    SQavVariable record;
    for (bool more = database.GetFirst(&record); more; more = database.GetNext(&record)) {
        const SQavVariable* found = database.Find(record.name);
        if (!found || found->id != record.id) __builtin_trap();
    }
    return 0;
}
