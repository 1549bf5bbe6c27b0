// The global save "Talvonex000.bin": the block, two read-flag stores, the global scenario
// variables and the game's own global data. What reads back is written again and must read back.
#include <cstdint>

#include "Common/SaveControl/GlobalSave.h"
#include "Game/SaveData/PrivateSaveData.h"
#include "fuzz/support/FuzzInput.h"

namespace {

// One complete set of what a global save fills. The first read and the re-read each get their own,
// so nothing left from the first can make the second succeed.
struct SGlobalState {
    SGlobalSaveBlock block{};
    CBitSwitchDynamic flags, flags2;
    CScenarioVariable variables;
    CGlobalSaveData game;

    // Both states take the same count and name list before reading, so the rewritten file meets
    // the same variable layout as the input did.
    explicit SGlobalState(const CScenarioVariableNameList* names) {
        variables.Init(GLOBAL_VARIABLE_COUNT, names);
    }
    HRESULT Read(const std::u16string& path) {
        return ReadGlobalSaveFile(path.c_str(), &block, &flags, &flags2, &variables, &game);
    }
};

const CScenarioVariableNameList& Names() {
    // Built on the first call and never freed, so the pointer handed to each state stays valid for
    // every later input.
    static const CScenarioVariableNameList* names = [] {
        auto* list = new CScenarioVariableNameList;
        list->Add(u"nBootMovie", 3);
        list->Add(u"gClear", 0);
        list->Add(u"g名前", 49);
        return list;
    }();
    return *names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    const std::u16string path =
        FuzzSupport::WriteInput("global.bin", std::string_view(reinterpret_cast<const char*>(data), size));
    SGlobalState state(&Names());
    if (FAILED(state.Read(path))) return 0;

    // A second name keeps the rewrite apart from the input file.
    const std::u16string again = FuzzSupport::WriteInput("global2.bin", "");
    if (FAILED(WriteGlobalSaveFile(again.c_str(), &state.block, &state.flags, &state.flags2, &state.variables,
                                   &state.game))) {
        __builtin_trap();
    }
    // Only the success of this read is checked; the contents are not compared.
    SGlobalState reread(&Names());
    if (FAILED(reread.Read(again))) __builtin_trap();
    return 0;
}
