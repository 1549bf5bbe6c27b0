// The block indicator: a panel in the top right corner of the adventure screen showing a block
// number of the scenario (at least two digits), a development aid the script drives. It slides
// in from the right while fading in, flashes and plays a system sound when the number changes,
// counts to a new number a step at a time, blinks on request and slides out again; then its task
// ends and the owner slot is cleared. Its picture is "DebugPartBlock.vyk" in "gd.arc" (the two
// panels and the digits). A task under the adventure task; the adventure work keeps its on flag,
// variant, number and colour so that it can make the panel again after a load. Main thread only.
#pragma once

#include "Common/AnimationControl/CircularBlinkMotion.h"
#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/TaskSystem/TaskUtility.h"

class CVTexture;

namespace AdvPart {

constexpr DWORD BLOCK_INDICATOR_DRAW_PRIORITY = 0x0600276C;
constexpr INT BLOCK_INDICATOR_X = 602;  // the variant-0 panel's left edge at rest
constexpr INT BLOCK_INDICATOR_NUMBER_X = 757;  // where the number ends, at rest
constexpr INT BLOCK_INDICATOR_NUMBER_Y = 13;
constexpr DWORD BLOCK_INDICATOR_SPRITES = 100;

enum EBlockIndicatorPhase : DWORD {
    BLOCK_PHASE_IDLE = 0,
    BLOCK_PHASE_LOAD,
    BLOCK_PHASE_CREATE_TEXTURE,
    BLOCK_PHASE_UPLOAD,
    BLOCK_PHASE_UPLOADED,
    BLOCK_PHASE_SHOW,
    BLOCK_PHASE_SLIDE_IN,
    BLOCK_PHASE_SLID_IN,
    BLOCK_PHASE_SETTLE,
    BLOCK_PHASE_STEADY,
    BLOCK_PHASE_BLINK,
    BLOCK_PHASE_BLINKING,
    BLOCK_PHASE_FLASH,
    BLOCK_PHASE_FLASHING,
    BLOCK_PHASE_COUNT,
    BLOCK_PHASE_COUNT_STEP,
    BLOCK_PHASE_COUNT_HOLD,
    BLOCK_PHASE_CLOSE,
    BLOCK_PHASE_SLIDE_OUT,
    BLOCK_PHASE_END,
    BLOCK_PHASE_COUNT_OF,
};

class CTWork_BlockIndicator : public ITaskWork {
public:
    CTWork_BlockIndicator() = default;
    // Releases the video texture through the graphics object.
    ~CTWork_BlockIndicator() override;
    CTWork_BlockIndicator(const CTWork_BlockIndicator&) = delete;
    CTWork_BlockIndicator& operator=(const CTWork_BlockIndicator&) = delete;

    // Hidden, phase 1 (the picture loads from the next frame). Null task: E_INVALIDARG; a sprite
    // that can't be made: its error. Both logged.
    HRESULT Setup(CTaskInfo* task, DWORD movePriority, DWORD drawPriority, DWORD number, DWORD colour, BYTE variant);
    // One frame of ms; `fast` (fast-forward held) runs the pulses four times as fast. A picture
    // that can't be loaded or uploaded fails.
    HRESULT RunPhase(DWORD ms, bool fast);
    HRESULT Draw();

    CTaskInfo* m_pTask = nullptr;
    EBlockIndicatorPhase m_Phase = BLOCK_PHASE_IDLE;
    CGsSprite m_Sprite;
    CSTexture m_Image;
    CVTexture* m_pTexture = nullptr;
    WORD m_PanelAlpha = 0;
    WORD m_NumberAlpha = 255;
    WORD m_FlashAlpha = 0;
    float m_FlashFactor = 0;
    DWORD m_Timer = 0;
    CCircularBlinkMotion m_Pulse;
    INT m_OffsetX = 0;
    INT m_OffsetY = 0;
    DWORD m_Number = 0;
    DWORD m_Target = 0;
    DWORD m_Colour = 0xFFFFFF;  // 0xRRGGBB
    BYTE m_Variant = 0;         // 0 the normal panel with sounds, 1 the wide one without

private:
    void InrPulse(DWORD ms, bool fast);
};

// The task in the slot under the parent, set up; a task or work that can't be made is
// E_OUTOFMEMORY, a failed set-up its error (both logged, the task destroyed).
HRESULT CreateBlockIndicatorTask(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                                 DWORD number, DWORD colour, BYTE variant);
// A task exists and is not steady; false for null or a task of another kind (logged).
bool IsBlockIndicatorBusy(CTaskInfo* task);
// Each answers 1 (S_FALSE) for a null task and 0x80040204 (logged) for a task of another kind.
HRESULT BlinkBlockIndicator(CTaskInfo* task);
// A number other than the shown one is shown at once with a flash; the shown one changes nothing.
HRESULT SetBlockIndicatorNumber(CTaskInfo* task, DWORD number);
HRESULT CountBlockIndicatorTo(CTaskInfo* task, DWORD number);
HRESULT SetBlockIndicatorColour(CTaskInfo* task, DWORD colour);
// Slides out and ends the task (nothing while idle).
HRESULT CloseBlockIndicator(CTaskInfo* task);

// The digit table of the picture (10 digits, the sign and suffix rows empty).
const SSpritePart* BlockIndicatorDigits();

}  // namespace AdvPart
