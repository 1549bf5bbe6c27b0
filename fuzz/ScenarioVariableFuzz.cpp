// Scenario variable blocks ("SVAR") read into a set of known names: a block that fails changes
// no value.
#include <cstdint>
#include <vector>

#include "Common/ScenarioControl/ScenarioVariable.h"
#include "Lib/app/File.h"
#include "fuzz/support/FuzzInput.h"

// Gives a set of 50 variables known values, reads the input over them and, if the read fails,
// compares each value with a copy taken beforehand. A read that succeeds is not checked further.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x100000) return 0;
    FuzzSupport::Quiet();
    // Built on the first input that gets here and kept for later ones; the last index, 49, is the
    // highest a set of 50 holds.
    static CScenarioVariableNameList names = [] {
        CScenarioVariableNameList list;
        list.Add(u"rv", 0);
        list.Add(u"nChapter", 1);
        list.Add(u"nLampsLit", 2);
        list.Add(u"bTutorialOpen", 49);
        return list;
    }();
    CScenarioVariable set;
    set.Init(50, &names);
    // Values run 1, 8, 15 up to 344, distinct and never zero, so a cleared or swapped one shows.
    for (DWORD i = 0; i < set.GetCount(); ++i)
        *set.GetValuePtr(i) = i * 7 + 1;
    const std::vector<DWORD> before(set.GetValues(), set.GetValues() + set.GetCount());

    const std::u16string path =
        FuzzSupport::WriteInput("variables.bin", std::string_view(reinterpret_cast<const char*>(data), size));
    CRWFile file;
    if (FAILED(file.Open(path.c_str(), true, false, false))) return 0;
    DWORD read = 0;
    if (FAILED(set.Read(file.GetHandle(), &read))) {
        for (DWORD i = 0; i < set.GetCount(); ++i)
            if (*set.GetValuePtr(i) != before[i]) __builtin_trap();
    }
    return 0;
}
