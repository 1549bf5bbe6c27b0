// The game's save objects. CGlobalSaveData is the game's part of the global save: its own
// global data follows the engine's part in "Talvonex000.bin". CLocalSaveData is the whole state
// of a running game, which a slot file stores as its body.
#pragma once

#include "Common/BackLogControl/TextHistory.h"
#include "Common/SaveControl/SaveDataInterface.h"
#include "Game/datachar/AcquiredSkillRegistry.h"
#include "Game/datachar/ItemData.h"

class CGlobalSaveData : public IGlobalSaveData {
public:
    CGlobalSaveData() = default;
    ~CGlobalSaveData() override = default;
    CGlobalSaveData(const CGlobalSaveData&) = delete;
    CGlobalSaveData& operator=(const CGlobalSaveData&) = delete;

    // LoadGameData; always succeeds (a failure was logged).
    HRESULT Init() override;
    void Release() override {}
    HRESULT LoadGameData() override;
    HRESULT Read(IRFile* file) override;
    HRESULT Write(IRWFile* file) override;
    // LoadGameData (its failure returned), then the scenario variable "nBootMovie" becomes 2
    // when it exists.
    HRESULT Reset() override;

    // The item table with the owned items, and the acquired-skill registry: both carry over
    // between games.
    CItemDefineLoader& GetItemTable() { return m_ItemTable; }
    AcquiredSkillRegistry& GetSkillRegistry() { return m_SkillRegistry; }

private:
    CItemDefineLoader m_ItemTable;
    AcquiredSkillRegistry m_SkillRegistry;
};

// The private data set (the current block and the recovery points) and the save history are not
// built yet: the object holds the current block's text history, which Init sizes (500 lines of
// at most 72 bytes) and installs as the current one.
class CLocalSaveData : public ILocalSaveData {
public:
    CLocalSaveData() = default;
    ~CLocalSaveData() override { Release(); }
    CLocalSaveData(const CLocalSaveData&) = delete;
    CLocalSaveData& operator=(const CLocalSaveData&) = delete;

    HRESULT Init() override;
    void Release() override;

    CTextRecord& GetTextRecord() { return m_TextRecord; }

private:
    CTextRecord m_TextRecord;
};
