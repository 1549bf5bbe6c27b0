// The choice window: up to ten choices as a column of framed buttons in the middle of the screen.
// The player picks one with the mouse, keys or pad; the buttons animate in and out, and the
// picked choice's index in the caller's array is written into the caller's result before the
// task ends. While open it registers with the system button bar, allowing every bar button while
// it waits and only auto and skip mode once a choice is made. With a capture surface it captures
// the screen with the choices shown and makes a save thumbnail from it. Main thread only.
#pragma once

#include "Common/AnimationControl/CircularBlinkMotion.h"
#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Common/TextControl/TextField.h"
#include "Common/WindowControl/PolyWindow.h"

class CSSurface;
class CTextFieldCharTextureBuffer;

constexpr DWORD DEST_MAX_CHOICES = 10;
constexpr DWORD DEST_TEXT_CHARS = 62;  // at most 60 characters are taken
constexpr DWORD DEST_ITEM_ID = 110;

// The adventure's and the battle's priorities.
constexpr DWORD DEST_ADV_MOVE_PRIORITY = 15;
constexpr DWORD DEST_ADV_DRAW_PRIORITY = 0xFE000005;
constexpr DWORD DEST_BATTLE_MOVE_PRIORITY = 5043;
constexpr DWORD DEST_BATTLE_DRAW_PRIORITY = 5053;

// One choice of the caller.
struct SDestChoice {
    WCHAR text[DEST_TEXT_CHARS];
    DWORD state;  // 0 selectable, 1 shown greyed, 2 left out
};
constexpr DWORD DEST_SELECTABLE = 0;
constexpr DWORD DEST_GREYED = 1;
constexpr DWORD DEST_LEFT_OUT = 2;

// Flags of the work.
constexpr DWORD DEST_INPUT_READY = 0x1;
constexpr DWORD DEST_CLOSED = 0x2;
constexpr DWORD DEST_NO_ANIMATION = 0x10;
constexpr DWORD DEST_INPUT_ALLOWED = 0x20;

// The window's phases, in the order they run.
enum EDestPhase : DWORD {
    DEST_PHASE_NONE = 0,
    DEST_PHASE_LOAD_IMAGE = 1,  // the choice image is posted to the loader
    DEST_PHASE_WAIT_IMAGE,      // until the loader is done, then the video texture
    DEST_PHASE_UPLOAD_IMAGE,
    DEST_PHASE_MAKE_TEXTS,  // one choice's text a frame
    DEST_PHASE_PLACE_BUTTONS,
    DEST_PHASE_START_APPEAR,
    DEST_PHASE_APPEAR,
    DEST_PHASE_INPUT_READY,
    DEST_PHASE_FOCUS_FIRST,
    DEST_PHASE_WAIT,  // the window waits for the player
    DEST_PHASE_DECIDED,
    DEST_PHASE_MARK_DECIDED,
    DEST_PHASE_START_VANISH,
    DEST_PHASE_VANISH,
    DEST_PHASE_VANISHED,
    DEST_PHASE_CLOSE,
};
static_assert(DEST_PHASE_WAIT == 10 && DEST_PHASE_CLOSE == 16);

class CTWork_Dest : public ITaskWork {
public:
    struct SItem {
        WCHAR text[61] = {};
        CTextField field;
        DWORD index = 0;  // in the caller's array: the result
        DWORD state = 0;
        DWORD look = 0;  // 0 normal, 1 focused, 2 pressed, 3 disabled
        INT delay = 0;
        DWORD duration = 0;
        DWORD elapsed = 0;
        DWORD kind = 0;  // 0 appear, 1 vanish, 2 chosen vanish
        float originX = 0.0f, originY = 0.0f;
        float scaleX = 1.0f, scaleY = 1.0f;
        INT opacity = 0;  // 0..256
        DWORD lastColour = 0xFFFFFFFF;
        BYTE decided = 0;
        GsUIF::CItem* button = nullptr;
    };

    CTWork_Dest() = default;
    ~CTWork_Dest() override { Release(); }

    HRESULT Setup(CTaskInfo* task, DWORD count, const SDestChoice* choices, GsUIF::CControl* control,
                  CTextFieldCharTextureBuffer* buffer, INT* result, CTaskInfo* barTask, CSSurface* surface);
    void Release();
    HRESULT RunPhase(DWORD elapsed);
    // One frame: the highlight's blinking, then the phase.
    HRESULT Move(DWORD elapsed);
    HRESULT Draw();
    // Enabled exactly when input is ready and allowed and the task alive and shown.
    void ApplyItemRule();
    GsUIF::CItem* FindSelectableItem(bool first) const;
    // One easing step of an item; true when it has finished.
    bool Ease(SItem& item, DWORD elapsed) const;
    bool TakeNoAnimation();

    INT m_Selected = -1;
    DWORD m_Flags = 0;
    SItem m_Items[DEST_MAX_CHOICES];
    DWORD m_Count = 0;
    BYTE m_Quality = 0;
    GsUIF::CControl* m_pControl = nullptr;
    GsUIF::CItem* m_pItem = nullptr;
    INT m_Focused = -1;
    EDestPhase m_Phase = DEST_PHASE_NONE;
    CTaskInfo* m_pTask = nullptr;
    CTextFieldCharTextureBuffer* m_pBuffer = nullptr;  // not owned
    CPolyWindow m_Frames[2];
    CVTexture* m_pTexture = nullptr;
    CSTexture m_Image;
    INT* m_pResult = nullptr;
    DWORD m_JobId = 0;
    DWORD m_ImageSize[2] = {};
    DWORD m_TextsMade = 0;
    CTaskInfo* m_pBarTask = nullptr;
    CSSurface* m_pSurface = nullptr;
    CGsSprite m_Sprite;
    CCursorBlinkMotion m_Blink;

private:
    HRESULT InrPlaceButtons();
    HRESULT InrDrawItem(SItem& item, DWORD look);
};

// E_INVALIDARG (logged) for more than 10 choices or a missing records, buffer or result. Makes the
// task with its work, sets it up, adds it under the parent and registers it with the bar. A failed
// set-up destroys the task and is answered (E_FAIL with a logged message when no choice is
// selectable); E_FAIL when the task or its work can't be made.
HRESULT CreateDestWindow(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                         DWORD count, const SDestChoice* choices, CTextFieldCharTextureBuffer* buffer,
                         INT* result, CTaskInfo* barTask, CSSurface* surface);
// The window is opening, closing or not open yet; false for a null task or another work.
bool IsDestWindowInTransition(CTaskInfo* task);
HRESULT EnableDestInput(CTaskInfo* task, bool allow);
// The first (or last) button that can take the focus, or null.
GsUIF::CItem* FindDestSelectableItem(CTaskInfo* task, bool first);
