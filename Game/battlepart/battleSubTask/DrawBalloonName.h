// The speech balloon a battle character calls a line in: a short text (usually a name) in a white
// frame that pops up beside the character or at a screen edge while its voice plays, holds for
// 1.2 s and as long as any voice still plays, then ends. One balloon at a time, in sub-task slot
// 19; a new one restarts it. Its motions run on battle time (eight times as fast while
// fast-forward is held). Main thread only.
#pragma once

#include <vector>

#include "Common/vgs/VGSMotion.h"
#include "Game/battlepart/battlecommon/BattleQuadDraw.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"
#include "Game/battlepart/battlecommon/BattleTextLabel.h"

class CBattleChar;

constexpr DWORD BALLOON_MOTION_MS = 300;
constexpr DWORD BALLOON_HOLD_MS = 1200;
constexpr DWORD BALLOON_VOICE_FADE_MS = 400;
constexpr WORD BALLOON_FONT_SIZE = 20;
constexpr DWORD BALLOON_GLYPH_TEXTURE_SIZE = 256;
constexpr DWORD BALLOON_TEXT_COLOUR = 0xFF000000;
constexpr DWORD BALLOON_MAX_LINES = 4;  // further lines are logged and left out
// A frame that would pass the right limit starts at the right stop less its text's width; no frame
// starts left of the left limit.
constexpr INT BALLOON_RIGHT_LIMIT = 768;
constexpr INT BALLOON_RIGHT_STOP = 736;
constexpr INT BALLOON_LEFT_LIMIT = 32;

class CWork_DrawBalloonName : public CWork_Battle {
public:
    // Character and text must be given and the index be 0 or 1 (else E_INVALIDARG, reported). The
    // work starts afresh with them (the follow flag and edge selector set before are kept), the
    // text label shows the text (at most four lines) and the pop-up motion starts.
    HRESULT Start(CBattleChar* character, DWORD index, DWORD voice, const WCHAR* text);
    // Everything but the label (which only Release frees) back to its first state.
    void Reset();

    CBattleChar* m_pChar = nullptr;
    DWORD m_Index = 0;
    LONG m_Edge = -1;  // -1 none, 0 right edge, 1 left edge
    bool m_Follow = false;
    DWORD m_Voice = 0;
    bool m_Shown = false;
    bool m_Done = false;
    CBattleTextLabel m_Label;
    SFixedRamp m_Alpha;  // 0..255 in 16.16
    CTween m_X, m_Y;     // the balloon's centre
    CTween m_ScaleX, m_ScaleY;
};

// The balloon in the slot under the parent (created when the slot is empty, move 5020 / draw 5030,
// shown), which takes the battle control's follow flag and the scripts' edge argument and starts
// with the character, index, voice and text. No parent: E_INVALIDARG; a task that can't be made:
// E_FAIL; both reported.
HRESULT StartBalloonName(CTaskInfo* parent, CTaskInfo** slot, CBattleChar* character, DWORD index, DWORD voice,
                         const WCHAR* text);
// The pop-up motion has finished; the balloon has finished. Both true for a null task.
bool IsBalloonShown(CTaskInfo* task);
bool IsBalloonDone(CTaskInfo* task);
// The pop-up motion jumps to its end.
void SkipBalloonMotion(CTaskInfo* task);

// Where a balloon centred at (cx, cy) draws, for a text image of w x h at the frame scale: the
// frame's tiles (white, the alpha given) in drawing order and the text's top-left corner.
struct SBalloonLayout {
    std::vector<SBattleRectItem> tiles;
    INT textX = 0;
    INT textY = 0;
};
SBalloonLayout LayoutBalloon(INT cx, INT cy, INT w, INT h, float scaleX, float scaleY, BYTE alpha);
