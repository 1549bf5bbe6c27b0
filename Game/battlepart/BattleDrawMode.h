// The battle mode display: a short full-screen banner that announces a turn of the game (the
// start of a battle, its end, the adventure's part signs): ten scrolling bands, in the flag modes a
// turning ring, and a word built from letter pieces on a plate with a caption. It plays once, about
// three seconds (intro, a 1.2 s hold, an 800 ms fade-out), eight times faster while fast-forward is
// held, and ends itself, clearing its owner slot; the caller waits until the slot is empty again.
// Main thread only.
#pragma once

#include "Common/vgs/VGSMotion.h"
#include "Common/vgs/VGSTextureSet.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"

constexpr DWORD BATTLE_DRAW_MODE_COUNT = 6;
constexpr DWORD BATTLE_DRAW_MODE_IMAGES = 5;
constexpr DWORD BATTLE_DRAW_MODE_LETTERS = 4;
constexpr DWORD BATTLE_DRAW_MODE_BANDS = 10;
constexpr DWORD BATTLE_DRAW_MODE_HOLD_MS = 1200;
constexpr DWORD BATTLE_DRAW_MODE_OUT_MS = 800;

// The images of "bts.vyk" in "btg.arc".
enum EBattleDrawModeImage : DWORD {
    DRAW_MODE_IMAGE_PARTS = 0,   // "parts.png"
    DRAW_MODE_IMAGE_PARTS2,      // "parts2.png"
    DRAW_MODE_IMAGE_RING,        // "Ring.png"
    DRAW_MODE_IMAGE_LOOP,        // "ULoop.png", the flag modes' bands
    DRAW_MODE_IMAGE_LOOP2,       // "ULoop2.png", the other modes' bands
};

// A piece of the banner: where it stands and what it shows of its image.
struct SModeCell {
    INT x, y;
    RECT source;
};

struct SModeDisplayEntry {
    DWORD plate;  // 0 or 1
    DWORD image;  // the pieces' image
    DWORD letters;
    bool flag;  // the ring, the growing letters and the warm bands
    SModeCell letterCells[BATTLE_DRAW_MODE_LETTERS];
    SModeCell word;
    SModeCell caption;
};
// Mode 0..5's entry; null for another.
const SModeDisplayEntry* GetModeDisplayEntry(DWORD mode);

enum EBattleDrawModePhase : DWORD {
    DRAW_MODE_LOAD,
    DRAW_MODE_START,
    DRAW_MODE_INTRO,
    DRAW_MODE_HOLD,
    DRAW_MODE_OUT,
    DRAW_MODE_END,
};

// One quad of the banner as it is drawn this frame: its image, place (top-left, or centre),
// source, scale, alpha and blend.
struct SModeDrawItem {
    DWORD image;
    float x, y;
    RECT source;
    float scaleX, scaleY;
    INT angle;
    INT alpha;
    bool centred;
    bool additive;
    bool band;  // drawn with its texture coordinates scrolled by u0
    float u0;
};

class CWork_BattleDrawMode : public CWork_Battle {
public:
    ~CWork_BattleDrawMode() override;

    // The mode and its entry; false for a mode of 6 or more.
    bool SetMode(DWORD mode);
    // Loads the five images (reported, answered); then StartRingAndBands.
    HRESULT LoadImages();
    // Ring at angle 0 fading in over 600 ms while it grows from 0 accelerating; bands at offset 0
    // fading in over 1200 ms.
    void StartRingAndBands();
    // One frame of dt milliseconds of the phases after loading; the phase after the step.
    EBattleDrawModePhase Step(DWORD dtMs);
    // The pieces' first and second half.
    void StartPieces();
    void StartPiecesOut();
    // Steps the pieces; false once all have settled.
    bool StepPieces(DWORD dtMs);
    bool IsLetterShown(DWORD letter) const;
    // The quads of this frame in drawing order (bands, ring, pieces).
    DWORD CollectDraw(SModeDrawItem* items, DWORD capacity) const;
    HRESULT Draw();
    void ReleaseImages();

    bool m_SecondHalf = false;
    CVGSQWTexture m_Images[BATTLE_DRAW_MODE_IMAGES];
    DWORD m_Mode = 0;
    const SModeDisplayEntry* m_pEntry = nullptr;
    float m_RingAngle = 0;
    SFixedRamp m_RingAlpha;
    CTween m_RingScaleX;
    CTween m_RingScaleY;
    SFixedRamp m_LetterDelay[BATTLE_DRAW_MODE_LETTERS];
    SFixedRamp m_LetterAlpha[BATTLE_DRAW_MODE_LETTERS];
    CTween m_Scales[BATTLE_DRAW_MODE_LETTERS + 2];  // letters 0..3, the plate's height, the caption
    float m_BandOffsets[BATTLE_DRAW_MODE_BANDS] = {};
    SFixedRamp m_BandAlpha;
    EBattleDrawModePhase m_Phase = DRAW_MODE_LOAD;
};

// The display of the mode in the owner slot under the parent, hidden until its images are in. No
// parent or slot, or a mode of 6 or more: E_INVALIDARG ("Invalid Argument."); a task already in
// the slot: nothing, S_OK; a task that can't be made: E_FAIL ("NewTask Don't Created."). All
// reported.
HRESULT StartBattleDrawMode(CTaskInfo* parent, CTaskInfo** slot, DWORD movePriority, DWORD drawPriority, DWORD mode);
