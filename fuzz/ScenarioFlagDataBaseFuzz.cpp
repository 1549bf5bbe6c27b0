// Scenario flag definitions in either form read into the flag database; every set read is
// looked up again with its flags, and copied.
#include <cstdint>

#include "Common/ScenarioControl/ScenarioFlagDataBase.h"
#include "fuzz/support/FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x100000) return 0;
    CFuzzFile file(data, size);
    for (bool compiled : {false, true}) {
        file.Rewind();
        CScenarioFlagDatabase db;
        db.Read(file.Handle(), static_cast<DWORD>(size), compiled);
        CScenarioFlagInfoSet* set = db.FindSet(u"\"a\" @ b[1]");
        if (!set) continue;
        const CScenarioFlagInfoSet copy = *set;
        for (const SScenarioFlagInfo* flag : copy.GetOrder())
            if (set->FindFlag(flag->name) == nullptr) __builtin_trap();
    }
    return 0;
}
