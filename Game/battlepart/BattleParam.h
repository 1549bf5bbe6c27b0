// The block through which a battle is ordered and reports back: the battle kind and its time
// limit, who fights on which side and who controls each side, the field, the music and the battle
// script, the ranking table a victory enters, the status window's shared images, and the result
// the battle leaves; beside it the battle ranking, 15 tables of three independent top-10 lists
// (score, first and second value), which the global save keeps. The members are the game-data manager's
// characters; the block never owns them.
//
// Ranking block (in the global save after the acquired skills): for table 0..14, entry 0..9 the
// score (i32), the first value (i16) and the second value (i16), then the CRC-16 of those 1200
// bytes, high byte first: 1202 bytes.
#pragma once

#include "Lib/app/File.h"

class CCharData;
namespace StatusWindow {
class CStatusWindowResource;
}

constexpr DWORD BATTLE_RANKING_TABLES = 15;
constexpr DWORD BATTLE_RANKING_ENTRIES = 10;
constexpr DWORD BATTLE_RANKING_BLOCK_SIZE = 1202;
constexpr DWORD BATTLE_SIDES = 2;
constexpr DWORD BATTLE_SIDE_MEMBERS = 3;
constexpr LONG BATTLE_FIELD_COUNT = 28;
constexpr DWORD BATTLE_FIELD_NAME_CHARS = 64;
constexpr DWORD BATTLE_SCRIPT_NAME_CHARS = 128;
constexpr DWORD BATTLE_CONTROL_PLAYER = 0;
constexpr DWORD BATTLE_CONTROL_COMPUTER = 1;
constexpr LONG BATTLE_DEFAULT_BGM = 4;
// How a battle ended.
constexpr LONG BATTLE_END_VICTORY = 0;
constexpr LONG BATTLE_END_DEFEAT = 1;
constexpr LONG BATTLE_END_NONE = 2;  // not decided
// The result a won battle leaves for the script ("rv").
constexpr LONG BATTLE_RESULT_VICTORY = 1;

// One table; each list is sorted from the highest value down on its own.
struct SBattleRankingRecord {
    INT score[BATTLE_RANKING_ENTRIES];
    SHORT first[BATTLE_RANKING_ENTRIES];
    SHORT second[BATTLE_RANKING_ENTRIES];
};

class CBattleParam {
public:
    // One side: who controls it and its three members.
    class CSide {
    public:
        // Member 0..2 (null empties it); else E_INVALIDARG.
        HRESULT SetSideMember(DWORD index, CCharData* character);
        CCharData* GetSideMember(DWORD index) const { return index < BATTLE_SIDE_MEMBERS ? m_Members[index] : nullptr; }
        void Clear() { *this = CSide(); }

        LONG m_Control = BATTLE_CONTROL_PLAYER;

    private:
        CCharData* m_Members[BATTLE_SIDE_MEMBERS] = {};
    };

    CBattleParam();
    ~CBattleParam() { Reset(); }
    CBattleParam(const CBattleParam&) = delete;
    CBattleParam& operator=(const CBattleParam&) = delete;

    // No kind or first side (-1), BGM 4, script "BtlCom", field -1 without names, sides cleared
    // (player control, no members), time limit 0, result BATTLE_END_NONE, ranking index -1, no
    // status resource. The ranking stays.
    void Reset();
    // Kind 0 (story) or 1 (training) with its time limit (-1: none); else E_INVALIDARG.
    HRESULT SetMode(LONG kind, LONG timeLimit);
    LONG GetModeKind() const { return m_ModeKind; }
    LONG GetModeValue() const { return m_TimeLimit; }
    // Side 0 or 1 whose phase runs first; else E_INVALIDARG.
    HRESULT SetActiveSide(LONG side);
    LONG GetActiveSide() const { return m_ActiveSide; }
    // Empties both names first. A field index 0..27; or -1, which keeps the index and takes the
    // names given (each cut to 64 characters); anything else E_INVALIDARG.
    HRESULT SetField(LONG field, const WCHAR* name1 = nullptr, const WCHAR* name2 = nullptr);
    LONG GetField() const { return m_Field; }
    // Name 0 or 1 of the field scenes; empty for another index.
    const WCHAR* GetFieldName(DWORD index) const { return index < 2 ? m_FieldNames[index] : u""; }
    // Member 0..2 of side 0 or 1 (null empties it); else E_INVALIDARG.
    HRESULT SetMember(DWORD side, DWORD index, CCharData* character);
    CCharData* GetMember(DWORD side, DWORD index) const;
    // Up to 128 characters (longer is cut); null clears.
    HRESULT SetScriptName(const WCHAR* name);
    const WCHAR* GetScriptName() const { return m_ScriptName; }
    // Player (0) or computer (1) for side 0 or 1; else E_INVALIDARG.
    HRESULT SetSideControl(DWORD side, DWORD control);
    LONG GetSideControl(DWORD side) const { return side < BATTLE_SIDES ? m_Sides[side].m_Control : -1; }
    // The battle's music; 0 or below: none.
    void SetBgm(LONG bgm) { m_Bgm = bgm; }
    LONG GetBgm() const { return m_Bgm; }
    // The ranking table a victory enters (-1: none).
    void SetRankingIndex(LONG index) { m_RankingIndex = index; }
    LONG GetRankingIndex() const { return m_RankingIndex; }
    // The images a status window opened inside this battle shares (a training battle's); null:
    // such a window loads its own.
    void SetStatusResource(StatusWindow::CStatusWindowResource* resource) { m_pStatusResource = resource; }
    StatusWindow::CStatusWindowResource* GetStatusResource() const { return m_pStatusResource; }
    void SetExtra(LONG value) { m_Extra = value; }
    // How the battle ended (BATTLE_END_*): the battle's result.
    void SetEnd(LONG end) { m_End = end; }
    LONG GetEnd() const { return m_End; }
    // Result BATTLE_END_NONE and time limit 0: the battle has taken its limit over.
    HRESULT ClearResult();
    // The result for the script: its starter's value until a battle writes its own.
    void SetResult(LONG result) { m_Result = result; }
    LONG GetResult() const { return m_Result; }

    // Each value into its own list of the table, below the entries not lower than it; the last
    // drops out. A table outside 0..14 does nothing.
    HRESULT InsertRanking(DWORD table, INT score, SHORT first, SHORT second);
    // Entry 0..9 of a table; outside arguments leave the outputs untouched. Null outputs are
    // skipped.
    HRESULT GetRankingEntry(DWORD table, DWORD entry, INT* score, INT* first, INT* second) const;
    HRESULT ClearRanking();
    // All 15 tables; E_INVALIDARG (logged) for null.
    HRESULT CopyRankingRecords(const SBattleRankingRecord* records);
    HRESULT CopyRankingFrom(const CBattleParam* other);
    const SBattleRankingRecord* GetRankingRecords() const { return m_Ranking; }

    // The ranking block at the handle's position; E_INVALIDARG for an invalid handle, a wrong
    // CRC 0x8007049C (the records then partly read).
    HRESULT WriteRanking(HANDLE file) const;
    HRESULT ReadRanking(HANDLE file);

private:
    LONG m_ModeKind = -1;
    LONG m_ActiveSide = -1;
    LONG m_Field = -1;
    WCHAR m_FieldNames[2][BATTLE_FIELD_NAME_CHARS + 1] = {};
    CSide m_Sides[BATTLE_SIDES];
    LONG m_Bgm = BATTLE_DEFAULT_BGM;
    WCHAR m_ScriptName[BATTLE_SCRIPT_NAME_CHARS + 1] = {};
    LONG m_TimeLimit = 0;
    LONG m_End = BATTLE_END_NONE;
    LONG m_RankingIndex = -1;
    SBattleRankingRecord m_Ranking[BATTLE_RANKING_TABLES];
    StatusWindow::CStatusWindowResource* m_pStatusResource = nullptr;
    LONG m_Extra = 0;
    LONG m_Result = -1;
};
