// Scenario flag definitions in either form read into the flag database; every set read is
// looked up again with its flags, and copied.
#include <cstdint>

#include "Common/ScenarioControl/ScenarioFlagDataBase.h"
#include "Lib/app/File.h"
#include "fuzz/support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x100000) return 0;
    FuzzSupport::Quiet();
    const std::u16string path =
        FuzzSupport::WriteInput("flags.dtax", std::string_view(reinterpret_cast<const char*>(data), size));
    CRWFile file;
    if (FAILED(file.Open(path.c_str(), true, false, false))) return 0;
    for (bool compiled : {false, true}) {
        file.SeekTo(0, FILE_BEGIN);
        CScenarioFlagDatabase db;
        db.Read(file.GetHandle(), static_cast<DWORD>(size), compiled);
        CScenarioFlagInfoSet* set = db.FindSet(u"\"a\" @ b[1]");
        if (!set) continue;
        const CScenarioFlagInfoSet copy = *set;
        for (const SScenarioFlagInfo* flag : copy.GetOrder())
            if (set->FindFlag(flag->name) == nullptr) __builtin_trap();
    }
    return 0;
}
