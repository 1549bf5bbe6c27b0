// The battle ranking display: the ten best results of one ranking category over the battle field
// scrolling slowly sideways, a title banner, three column headers and ten rows whose numbers count
// up from 0. It fades in from black, waits for a decide, cancel or click input (or fast-forward)
// and fades out to black. The adventure opens it from its scenario. Main thread only.
#pragma once

#include "Common/vgs/VGSMotion.h"
#include "Common/vgs/VGSQWScene.h"
#include "Game/battlepart/BattleParam.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"

constexpr DWORD BATTLE_RANKING_COLUMNS = 3;
constexpr DWORD BATTLE_RANKING_COUNT_MS = 1200;
constexpr DWORD BATTLE_RANKING_FADE_MS = 800;
constexpr float BATTLE_RANKING_SCROLL_SPEED = 80.0f;  // scene units a second

enum EBattleRankingPhase : DWORD { BATTLE_RANKING_APPEAR, BATTLE_RANKING_WAIT, BATTLE_RANKING_FADE_OUT, BATTLE_RANKING_DONE };

struct SRankingRow {
    CTween values[BATTLE_RANKING_COLUMNS];
    CTween3 position;
};

class CWork_BattleDrawRunking : public CWork_Battle {
public:
    ~CWork_BattleDrawRunking() override;

    // Makes the parameters the battle's current ones, loads the table's picture, starts the rows'
    // counts from the category's entries, loads and places the field scene and opens the fade from
    // black. A failure is reported and answered.
    HRESULT Setup(CTaskInfo* task, CBattleParam* param);
    // The rows count from 0 to the category's entries; the fade opens from black.
    void StartRows(const CBattleParam& param);
    // One frame of dt milliseconds of the phases; skip: the frame's dismissing input. The scroll
    // moves in every phase. Answers the phase after the step.
    EBattleRankingPhase StepPhase(DWORD dtMs, bool skip);
    // The scroll wrapped into the bounds min..max, as the field repeats along x.
    static float WrapScroll(float offset, float min, float max);
    // The field index runs scene motion: standard fields 0..14, 18 and 21..27.
    static bool FieldHasMotion(LONG field);
    // The fade's alpha (0: none).
    INT GetFadeAlpha() const { return m_Fade.value >> 16; }
    // Row 0..9's value of column 0..2 as drawn (truncated); 0 for another.
    INT GetShownValue(DWORD row, DWORD column) const;
    HRESULT DrawTable();
    HRESULT DrawScene();
    void Release();

    CBattleParam* m_pParam = nullptr;
    LONG m_Category = 0;
    SRankingRow m_Rows[BATTLE_RANKING_ENTRIES];
    CVGSQWTexture m_Texture;
    CVGSQWScene m_Scene;
    bool m_SceneReady = false;
    float m_Scroll = 0;
    SFixedRamp m_Fade;
    EBattleRankingPhase m_Phase = BATTLE_RANKING_APPEAR;
};

// The ranking display of the parameters' category in the slot under the parent, shown, at the
// priorities. Null parent, slot or parameters, or a category outside 0..14: E_INVALIDARG ("Invalid
// Argument.") before any table is read; a filled slot: S_OK, nothing else; the task not made:
// E_FAIL ("NewTask Don't Created."); a failed set-up: its code. All reported. The parameters must
// outlive the display; the caller waits until the slot is empty again.
HRESULT OpenBattleRanking(CTaskInfo* parent, CTaskInfo** slot, DWORD movePriority, DWORD drawPriority,
                          CBattleParam* param);
// True for a null task pointer: pass the owner slot of a sub-task to learn that it has ended.
bool IsTaskFinished(const CTaskInfo* task);
