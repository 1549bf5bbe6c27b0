// The game's save objects. CGlobalSaveData is the game's part of the global save: its own global
// data follows the engine's part in "Talvonex000.bin" ("INQu", the owned items, the acquired
// skills, the battle ranking). CLocalSaveData is the whole state of a running game, which a slot
// file stores as its body:
//   "LSD_"  one "LSPS", then one "LSH_"
//   "LSPS"  four "LSPD" (the current block, recovery points 1, 2, 3), then the thumbnail block
//   "LSPD"  "LSNP" and "CLST", "ATxI", "SVAR", the parameter stacks, "TREC", the screen objects'
//           "AdvM", the sound manager's "AdvM" and "ASSk", "ADVC", the characters, "ParD"
//   "LSH_"  "LSHH", u32 entry count (at most 1000), u32 position (at most the count), CRC-16;
//           then one "LSPS" per entry
// All chunks are version 0. Main thread only.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/BackLogControl/TextHistory.h"
#include "Common/DirectGraphics/Surface.h"
#include "Common/SaveControl/LocalSceneParam.h"
#include "Common/SaveControl/SaveDataInterface.h"
#include "Common/ScenarioControl/ScenarioVariable.h"
#include "Common/SoundControl/SoundStack.h"
#include "Common/TextControl/AdvTextInfoPack.h"
#include "Common/cdreader/ParamAccess3.h"
#include "Game/AdvPart/AdvSaveData.h"
#include "Game/AdvPart/InquirySaveData.h"
#include "Game/battlepart/BattleParam.h"
#include "Game/datachar/AcquiredSkillRegistry.h"
#include "Game/datachar/CharDataManager.h"
#include "Game/datachar/ItemData.h"
#include "Game/datachar/StdPartyInfo.h"

constexpr DWORD LOCAL_VARIABLE_COUNT = 500;
constexpr DWORD LOCAL_SAVE_HISTORY_MAX = 1000;

class CGlobalSaveData : public IGlobalSaveData {
public:
    CGlobalSaveData() = default;
    ~CGlobalSaveData() override = default;
    CGlobalSaveData(const CGlobalSaveData&) = delete;
    CGlobalSaveData& operator=(const CGlobalSaveData&) = delete;

    // LoadGameData; always succeeds (a failure was logged).
    HRESULT Init() override;
    void Release() override {}
    // The answers cleared, the item tables loaded again, the ranking cleared.
    HRESULT LoadGameData() override;
    // The answers, the owned items, the acquired skills and the ranking, in this order.
    HRESULT Read(IRFile* file) override;
    HRESULT Write(IRWFile* file) override;
    // LoadGameData (its failure returned), then the scenario variable "nBootMovie" becomes 2
    // when it exists.
    HRESULT Reset() override;

    // What carries over between games.
    AdvPart::CInquirySaveData& GetInquiry() { return m_Inquiry; }
    CItemDefineLoader& GetItemTable() { return m_ItemTable; }
    AcquiredSkillRegistry& GetSkillRegistry() { return m_SkillRegistry; }
    CBattleParam& GetBattleRanking() { return m_Ranking; }

private:
    AdvPart::CInquirySaveData m_Inquiry;
    CItemDefineLoader m_ItemTable;
    AcquiredSkillRegistry m_SkillRegistry;
    CBattleParam m_Ranking;
};

// The battle ranking of the installed global save data; null (a warning) without one.
CBattleParam* GetGlobalBattleRanking();

// The slot header's values that a block keeps beside it (not written with the block).
struct SLocalSaveHeaderMirror {
    ULONGLONG saveTime;
    ULONGLONG playTime;
    BYTE sceneKind;
    WORD colourClass;
    DWORD flagWord;
    BYTE scenarioByte;
    BYTE optionByte;
};
static_assert(sizeof(SLocalSaveHeaderMirror) == 32);

// One block of the game's state: every subsystem's saved part, in a fixed order.
class CLocalSavePrivateData {
public:
    CLocalSavePrivateData() = default;
    virtual ~CLocalSavePrivateData() { Release(); }
    CLocalSavePrivateData(const CLocalSavePrivateData&) = delete;
    CLocalSavePrivateData& operator=(const CLocalSavePrivateData&) = delete;

    // Sizes the parts (500 local variables with the local names, 500 history lines of at most 72
    // bytes, text style "Normal"), then Reset.
    HRESULT Init();
    void Release();
    // Every part to a new game's state.
    HRESULT Reset();
    // The header mirror, then every part in order; E_INVALIDARG for null.
    HRESULT CopyFrom(CLocalSavePrivateData* other);
    // Only the scene: the scene parameters, the text info pack, the screen objects, the sound
    // manager and stack and the adventure block; the variables, parameter stacks, text history,
    // characters and party stay. E_INVALIDARG for null; the first failure returned.
    HRESULT CopySceneFrom(CLocalSavePrivateData* other);
    // The "LSPD" chunk; another tag 0x8007049C, another version 0x8004020A; a part's failure
    // stops the read (the parts read before keep their new contents).
    HRESULT Read(IRFile* file);
    HRESULT Write(IRWFile* file);

    SLocalSaveHeaderMirror& GetHeader() { return m_Header; }
    CLocalSceneParam& GetSceneParam() { return m_SceneParam; }
    CAdvTextInfoPack& GetTextInfoPack() { return m_TextInfoPack; }
    CScenarioVariable& GetVariables() { return m_Variables; }
    CParamStackList& GetParamStacks() { return m_ParamStacks; }
    CTextRecord& GetTextRecord() { return m_TextRecord; }
    AdvObject::CManager& GetObjectManager() { return m_ObjectManager; }
    AdvSound::CSndManager& GetSndManager() { return m_SndManager; }
    AdvSound::CSoundStack& GetSoundStack() { return m_SoundStack; }
    CAdvSaveData& GetAdvSaveData() { return m_AdvSaveData; }
    CCharDataManager& GetCharData() { return m_CharData; }
    CStdPartySaveData& GetParty() { return m_Party; }

private:
    struct SPart;
    static std::span<const SPart> InrParts();
    HRESULT InrCopyParts(CLocalSavePrivateData* other, bool sceneOnly);

    SLocalSaveHeaderMirror m_Header{};
    CLocalSceneParam m_SceneParam;
    CAdvTextInfoPack m_TextInfoPack;
    CScenarioVariable m_Variables;
    CParamStackList m_ParamStacks;
    CTextRecord m_TextRecord;
    AdvObject::CManager m_ObjectManager;
    AdvSound::CSndManager m_SndManager;
    AdvSound::CSoundStack m_SoundStack;
    CAdvSaveData m_AdvSaveData;
    CCharDataManager m_CharData;
    CStdPartySaveData m_Party;
};

// A 100 x 75 thumbnail and four blocks: the current state and three recovery points.
class CLocalSavePrivateDataSet : public ILocalSavePrivateDataSet {
public:
    CLocalSavePrivateDataSet() = default;
    ~CLocalSavePrivateDataSet() override { Release(); }

    void Release() override;
    // Makes the thumbnail (a failure returned) and sizes the four blocks.
    HRESULT Init() override;
    HRESULT CopyFrom(ILocalSavePrivateDataSet* other) override;
    HRESULT Reset() override;
    // The "LSPS" chunk; another tag 0x8007049C, another version 0x8004020A.
    HRESULT Read(IRFile* file) override;
    HRESULT Write(IRWFile* file) override;
    HRESULT SetThumbnail(CSSurface* surface) override;
    CSSurface* GetThumbnail() override { return &m_Thumbnail; }

    static constexpr DWORD BLOCK_COUNT = 4;
    CLocalSavePrivateData& GetBlock(DWORD n) { return m_Blocks[n < BLOCK_COUNT ? n : 0]; }
    CLocalSavePrivateData& GetCurrent() { return m_Blocks[0]; }

private:
    CSSurface m_Thumbnail;
    CLocalSavePrivateData m_Blocks[BLOCK_COUNT];
};

// Earlier states of the game. This game keeps none of its own: Add only checks its argument, so
// the history holds only what a file brings.
class CLocalSaveHistory : public ILocalSaveHistory {
public:
    CLocalSaveHistory() = default;
    ~CLocalSaveHistory() override { Clear(); }

    HRESULT Init() override;
    void Release() override { Clear(); }
    void Reset() override { Clear(); }
    HRESULT CopyFrom(ILocalSaveHistory* other) override;
    // Another chunk tag 0x8007049C, version 0x8004020A; "LSHH", its CRC, a count above 1000 or
    // a position above the count 0x80040205 with the history kept as it was.
    HRESULT Read(IRFile* file) override;
    HRESULT Write(IRWFile* file) override;
    void TrimToLimit() override;
    HRESULT Add(ILocalSavePrivateDataSet* set) override;
    HRESULT RestoreEntry(ILocalSavePrivateDataSet* set, DWORD n) override;
    void Clear() override;
    DWORD GetCount() const override { return static_cast<DWORD>(m_Entries.size()); }
    DWORD GetCurrentIndex() const override { return m_Position > 0 ? m_Position - 1 : 0; }
    // Null (logged) for n not below the count.
    ILocalSavePrivateDataSet* GetEntry(DWORD n) override;
    DWORD GetPosition() const { return m_Position; }
    void SetLimit(DWORD limit) { m_Limit = limit; }

    // A new entry at the end, made ready; E_OUTOFMEMORY or the entry's Init failure.
    HRESULT AddNewEntry(CLocalSavePrivateDataSet** out);

private:
    std::vector<std::unique_ptr<CLocalSavePrivateDataSet>> m_Entries;
    DWORD m_Position = 0;
    DWORD m_Limit = 10;
};

class CLocalSaveData : public ILocalSaveData {
public:
    CLocalSaveData() = default;
    ~CLocalSaveData() override { Release(); }
    CLocalSaveData(const CLocalSaveData&) = delete;
    CLocalSaveData& operator=(const CLocalSaveData&) = delete;

    // The history, then the set; the current block's parts become the running game's.
    HRESULT Init() override;
    void Release() override;
    ILocalSavePrivateDataSet* GetPrivateDataSet() override { return &m_Set; }
    const ILocalSavePrivateDataSet* GetPrivateDataSet() const override { return &m_Set; }
    ILocalSaveHistory* GetHistory() override { return &m_History; }
    const ILocalSaveHistory* GetHistory() const override { return &m_History; }
    HRESULT StoreHeader(const SLocalSaveHeader* header) override;
    HRESULT AddHistory() override { return m_History.Add(&m_Set); }
    HRESULT Reset() override;
    HRESULT CopyFrom(ILocalSaveData* other) override;
    // The "LSD_" chunk; another tag 0x8007049C, another version 0x8004020A.
    HRESULT Read(IRFile* file) override;
    HRESULT Write(IRWFile* file) override;
    HRESULT OnInstall() override { return S_OK; }
    HRESULT ResetToScenarioStart() override;
    HRESULT SetRecoveryPoint1() override { return InrSetRecoveryPoint(1); }
    HRESULT SetRecoveryPoint2() override { return InrSetRecoveryPoint(2); }
    HRESULT SetRecoveryPoint3() override { return InrSetRecoveryPoint(3); }
    HRESULT RestoreRecoveryPoint1() { return InrRestoreRecoveryPoint(1); }
    HRESULT RestoreRecoveryPoint2() { return InrRestoreRecoveryPoint(2); }
    HRESULT RestoreRecoveryPoint3() { return InrRestoreRecoveryPoint(3); }

    CLocalSavePrivateDataSet& GetSet() { return m_Set; }
    CLocalSavePrivateData& GetCurrent() { return m_Set.GetCurrent(); }
    CLocalSaveHistory& GetSaveHistory() { return m_History; }

private:
    HRESULT InrSetRecoveryPoint(DWORD n);
    HRESULT InrRestoreRecoveryPoint(DWORD n);

    CLocalSaveHistory m_History;
    CLocalSavePrivateDataSet m_Set;
};
