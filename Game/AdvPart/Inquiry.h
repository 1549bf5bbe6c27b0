// The question-and-answer scene: a panel slides in at the lower right, a cut-in animation plays
// across the middle of the screen, and the player picks one of two answer buttons (a third opens
// the back log). The chosen answer's value goes to the caller's slot. For numbered questions the
// answers ever chosen are remembered in the global save: they are tinted, and the correct one
// carries a flashing mark once found. Its picture is "Inquiry.vyk" in "gd.arc", loaded on the job
// worker; the cut-in is "ツッコミカットイン.eso" of "ef.arc". A task under the adventure task that
// registers with the system button bar. Main thread only.
#pragma once

#include <deque>

#include "Common/AnimationControl/CircularBlinkMotion.h"
#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Common/eso/EsoPlayer.h"

class CSSurface;
class CVTexture;

namespace GsUIF {
class CControl;
class CItem;
}  // namespace GsUIF

namespace AdvPart {

constexpr DWORD INQUIRY_MOVE_PRIORITY = 15;
constexpr DWORD INQUIRY_DRAW_PRIORITY = 0xFE000005;
constexpr WORD INQUIRY_ITEM_ID = 110;
constexpr DWORD INQUIRY_BUTTONS = 3;
constexpr DWORD INQUIRY_BACK_LOG_BUTTON = 2;
constexpr DWORD INQUIRY_NO_JOB = 0xFFFFFFFF;
constexpr INT INQUIRY_HIDDEN_X = 318;  // the panel offset before it slides in and after it slides out
constexpr INT INQUIRY_HIDDEN_Y = 50;
// COLORREF of an answer chosen before: a pale yellow.
constexpr COLORREF INQUIRY_CHOSEN_COLOUR = 0x76F3FE;

// The phases, one handler each.
enum EInquiryPhase : DWORD {
    INQUIRY_PHASE_NONE = 0,
    INQUIRY_PHASE_LOAD,
    INQUIRY_PHASE_WAIT_IMAGE,
    INQUIRY_PHASE_UPLOAD,
    INQUIRY_PHASE_CUT_IN,
    INQUIRY_PHASE_SHOW,
    INQUIRY_PHASE_INTRO_WAIT,
    INQUIRY_PHASE_SLIDE_IN,
    INQUIRY_PHASE_CAPTURE,
    INQUIRY_PHASE_READY,
    INQUIRY_PHASE_WAIT,  // the buttons wait for the player
    INQUIRY_PHASE_DECIDED,
    INQUIRY_PHASE_FADE,
    INQUIRY_PHASE_OUTRO_START,
    INQUIRY_PHASE_SLIDE_OUT,
    INQUIRY_PHASE_HIDE,
    INQUIRY_PHASE_COUNT,
};

// Flags of the work.
constexpr DWORD INQUIRY_ACTIVE = 0x1;
constexpr DWORD INQUIRY_HIDDEN = 0x2;
constexpr DWORD INQUIRY_INTRO_SKIPPED = 0x10;
constexpr DWORD INQUIRY_ALLOWED = 0x20;

// Kinds of message 16 to the adventure.
constexpr DWORD INQUIRY_MSG_FOCUS = 0;     // an SWindowFocusMsg: which bar button takes the focus
constexpr DWORD INQUIRY_MSG_BACK_LOG = 1;  // an STaskResultMsg whose value is the decided-by-click flag

// A piece of the picture drawn relative to a position.
struct SInquiryImage {
    INT offsetX, offsetY;
    INT srcX, srcY;
    INT width, height;
};

// The panel's two pictures: where they stand (offset) and their rectangles.
constexpr SInquiryImage INQUIRY_PANELS[2] = {{517, 296, 1, 1, 230, 204}, {653, 334, 1, 206, 146, 256}};
// The correct answer's mark, below its button's corner, turning about its pivot.
constexpr SInquiryImage INQUIRY_MARK = {0, 16, 423, 1, 57, 53};
constexpr float INQUIRY_MARK_PIVOT_X = 28;
constexpr float INQUIRY_MARK_PIVOT_Y = 26;

// The after-image trail of a panel picture: points that fade out over their lifetime.
class CGsSpriteAfterimage {
public:
    struct SPoint {
        INT x, y;
        DWORD age;  // ms
        float alpha;  // 0..1
    };

    virtual ~CGsSpriteAfterimage() = default;

    void Setup(CVTexture* texture, const SInquiryImage& image, DWORD maxPoints, DWORD lifetime);
    // A full trail drops its oldest point first.
    void Add(INT x, INT y);
    // alpha = 1 - age / lifetime; points at or past the lifetime go.
    void Advance(DWORD ms);
    // Each point's picture, blend 0, alpha = point alpha x 200.
    HRESULT Queue(CGsSprite* sprite) const;

    std::deque<SPoint> m_Points;
    CVTexture* m_pTexture = nullptr;
    SInquiryImage m_Image{};
    DWORD m_MaxPoints = 0;
    DWORD m_Lifetime = 0;
};

// The correct answer's mark: idle for a while, then a 600 ms flash of one of three kinds chosen by
// rand(); the first flash comes 500 ms after it is made.
class CCorrectAnswerMotion {
public:
    virtual ~CCorrectAnswerMotion() = default;

    void Advance(DWORD ms);

    float m_Rotation = 0;
    float m_Scale = 1.0f;
    DWORD m_Alpha = 0;
    INT m_OffsetX = 0;
    INT m_OffsetY = 0;
    DWORD m_Timer = 500;
    bool m_Running = false;
    DWORD m_Kind = 0;
};

class CTWork_AdvInquiry : public ITaskWork {
public:
    struct SButton {
        GsUIF::CItem* item = nullptr;
        DWORD state = 0;  // 0 normal, 1 focused, 2 pressed
        const SInquiryImage* stateImages = nullptr;  // normal, focused, pressed
        const SInquiryImage* baseImages = nullptr;
        const SInquiryImage* glow = nullptr;
        WORD alpha = 255;
        BYTE chosenBefore = 0;
        BYTE correct = 0;
        DWORD frameCount = 1;
        DWORD framePeriod = 0;
        DWORD frame = 0;
        DWORD frameTimer = 0;
    };

    CTWork_AdvInquiry() = default;
    ~CTWork_AdvInquiry() override { Release(); }
    CTWork_AdvInquiry(const CTWork_AdvInquiry&) = delete;
    CTWork_AdvInquiry& operator=(const CTWork_AdvInquiry&) = delete;

    // A correct answer of 2 or more: E_INVALIDARG. Hidden, phase 1; a failed item creation is
    // answered (logged).
    HRESULT Setup(CTaskInfo* task, GsUIF::CControl* control, GsUIF::CItem* parentItem, WORD itemId,
                  DWORD* answer, INT value0, INT value1, INT question, INT correct, CTaskInfo* barTask,
                  CSSurface* surface);
    // A running image job is cancelled (the worker resumed), items, texture and cut-in released,
    // the bar told.
    void Release();
    // One frame: the phase, then the pulse, trails, mark, button frames and cut-in.
    HRESULT Move(DWORD ms);
    HRESULT Draw();
    // The parent item is enabled only while the task is alive and shown and the flags say active
    // and allowed.
    void ApplyItemRule();
    GsUIF::CItem* FindFocusButton(bool forward) const;
    // The skip test of the timed phases: interface animation off, fast-forward held, skipped before,
    // or a click, decide, cancel or menu pressed. True sets the intro-skip flag.
    bool TestSkip();
    // The button item procedure's work for one notification (message 9); 1 for a cancel.
    int OnButtonNotify(DWORD id, DWORD code);

    CTaskInfo* m_pTask = nullptr;
    CTaskInfo* m_pBarTask = nullptr;
    EInquiryPhase m_Phase = INQUIRY_PHASE_NONE;
    GsUIF::CControl* m_pControl = nullptr;
    GsUIF::CItem* m_pItem = nullptr;
    SButton m_Buttons[INQUIRY_BUTTONS];
    CCursorBlinkMotion m_Blink;
    CGsSpriteAfterimage m_Trails[2];
    DWORD m_Timer = 0;
    DWORD m_Chosen = 0;
    DWORD m_Flags = 0;
    DWORD* m_pAnswer = nullptr;
    INT m_Values[2] = {1, 2};
    INT m_Question = -1;
    INT m_Correct = -1;
    CSSurface* m_pSurface = nullptr;
    CVTexture* m_pTexture = nullptr;
    CSTexture m_Image;
    DWORD m_JobId = INQUIRY_NO_JOB;
    INT m_OffsetX = INQUIRY_HIDDEN_X;
    INT m_OffsetY = INQUIRY_HIDDEN_Y;
    CTestESOPlay m_CutIn;
    bool m_CutInPlaying = false;
    CCorrectAnswerMotion m_Motion;
    BYTE m_DecidedByClick = 0;
    CGsSprite m_Sprite;
    DWORD m_ImageSize[2] = {};
    bool m_CutInLoaded = false;

private:
    using PhaseFunc = HRESULT (CTWork_AdvInquiry::*)(DWORD ms);
    static const PhaseFunc kPhases[INQUIRY_PHASE_COUNT];

    HRESULT PhaseNone(DWORD ms);
    HRESULT PhaseLoad(DWORD ms);
    HRESULT PhaseWaitImage(DWORD ms);
    HRESULT PhaseUpload(DWORD ms);
    HRESULT PhaseCutIn(DWORD ms);
    HRESULT PhaseShow(DWORD ms);
    HRESULT PhaseIntroWait(DWORD ms);
    HRESULT PhaseSlideIn(DWORD ms);
    HRESULT PhaseCapture(DWORD ms);
    HRESULT PhaseReady(DWORD ms);
    HRESULT PhaseDecided(DWORD ms);
    HRESULT PhaseFade(DWORD ms);
    HRESULT PhaseOutroStart(DWORD ms);
    HRESULT PhaseSlideOut(DWORD ms);
    HRESULT PhaseHide(DWORD ms);

    void InrAddTrailPoints();
    void InrSetBarButtons(DWORD mask);
    HRESULT InrDrawButtons();
};

// The scene's task in the slot under the parent, set up with the global controls, no parent item
// and item id 110, then registered with the bar. A null answer slot: E_INVALIDARG; a task or
// work that can't be made: E_OUTOFMEMORY; a failed set-up its result (all logged, the task
// destroyed).
HRESULT CreateInquiryTask(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                          DWORD* answer, INT value0, INT value1, INT question, INT correct, CTaskInfo* barTask,
                          CSSurface* surface);
// True unless the scene waits for the player (phase 10); false for null or another work.
bool IsInquiryBusy(CTaskInfo* task);
// The adventure turns the buttons off around its system screens.
HRESULT SetInquiryButtonsAllowed(CTaskInfo* task, bool on);
// The first (forward) or last button that can take the focus, or null.
GsUIF::CItem* FindInquiryFocusButton(CTaskInfo* task, bool forward);

}  // namespace AdvPart
