// Saved game data of the characters: the same bytes read as the characters' block, the party
// block "ParD", the owned items and the acquired-skill registry, over a small loaded cast.
#include <cstdint>

#include "Game/datachar/StdPartyInfo.h"
#include "fuzz/support/FuzzFile.h"
#include "fuzz/support/FuzzGameData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CFuzzGameData world;
    if (size > 0x100000) return 0;
    CFuzzFile file(data, size);
    CCharDataManager* manager = GetCharDataManager();
    CItemDefineLoader& items = g_GlobalSaveData.GetItemTable();
    AcquiredSkillRegistry& registry = g_GlobalSaveData.GetSkillRegistry();

    if (SUCCEEDED(manager->ReadCharacters(file.Handle(), &items))) {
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
    file.Rewind();
    {
        CRWFile party(file.Handle());
        if (SUCCEEDED(g_StdPartySaveData.Read(&party))) RestorePartyInfo();
    }
    file.Rewind();
    items.ReadOwnedItems(file.Handle());
    file.Rewind();
    registry.ReadAll(file.Handle());

    g_StdPartyInfo.Clear();
    manager->ReleaseCharacters();
    return 0;
}
