// Saved game data of the characters: the same bytes read as the characters' block, the party
// block "ParD", the owned items and the acquired-skill registry, over a small loaded cast.
#include <cstdint>

#include "Game/datachar/StdPartyInfo.h"
#include "Lib/app/File.h"
#include "fuzz/support/FuzzGameData.h"
#include "fuzz/support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    static CFuzzGameData world;
    if (size > 0x100000) return 0;
    const std::u16string path =
        FuzzSupport::WriteInput("save.bin", std::string_view(reinterpret_cast<const char*>(data), size));
    CRWFile input;
    if (FAILED(input.Open(path.c_str(), true, false, false))) __builtin_trap();
    const HANDLE file = input.GetHandle();
    CCharDataManager* manager = GetCharDataManager();
    CItemDefineLoader& items = g_GlobalSaveData.GetItemTable();
    AcquiredSkillRegistry& registry = g_GlobalSaveData.GetSkillRegistry();

    if (SUCCEEDED(manager->ReadCharacters(file, &items))) {
        // Characters read back work as characters: grids, gauges and decks stay in bounds.
        CNameMap& characters = manager->GetCharacters();
        for (void* p = characters.GetAt(0); p; p = characters.GetNext()) {
            auto* c = static_cast<CCharData*>(p);
            c->CanUseRow();
            c->HasActiveRowSkill();
            c->RecalcGaugeRemaining();
            c->ChargeActiveGauge(50, false);
            SSkillGrid grid{};
            for (DWORD n = 0; n < CHAR_DECKS; ++n)
                c->LoadDeck(n, &grid);
            c->BuildGridFromDeck(&grid, nullptr);
        }
    }
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    {
        CRWFile party(file);
        if (SUCCEEDED(GetStdPartySaveData()->Read(&party))) RestorePartyInfo();
    }
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    items.ReadOwnedItems(file);
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    registry.ReadAll(file);

    g_StdPartyInfo.Clear();
    manager->ReleaseCharacters();
    return 0;
}
