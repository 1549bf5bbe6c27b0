// The works behind the system button bar and the auto-save notice (the operations are in
// SystemTray.h). Main thread only.
#pragma once

#include <map>

#include "Common/AnimationControl/CircularBlinkMotion.h"
#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/WindowControl/PolyWindow.h"
#include "Common/WindowControl/SystemTray.h"

class CVTexture;

constexpr DWORD TRAY_BUTTON_COUNT = 10;
constexpr DWORD TRAY_PIN_BUTTON = 9;
constexpr DWORD TRAY_HIDE_BUTTON = 8;
constexpr INT TRAY_X = 0;
constexpr INT TRAY_Y = 583;
constexpr INT TRAY_WIDTH = 800;
constexpr INT TRAY_HEIGHT = 17;

// The look word of a button: bits 0-1 the look, bit 2 lit.
constexpr DWORD TRAY_LOOK_NORMAL = 0;
constexpr DWORD TRAY_LOOK_FOCUSED = 1;
constexpr DWORD TRAY_LOOK_PRESSED = 2;
constexpr DWORD TRAY_LOOK_DISABLED = 3;
constexpr DWORD TRAY_LOOK_LIT = 0x4;

// Phases of the show and hide.
enum ETrayPhase : DWORD {
    TRAY_PHASE_NONE,
    TRAY_PHASE_START_SHOW,
    TRAY_PHASE_SHOW,
    TRAY_PHASE_START_SHOWN,
    TRAY_PHASE_SHOWN,
    TRAY_PHASE_START_HIDE,
    TRAY_PHASE_HIDE,
    TRAY_PHASE_START_HIDDEN,
    TRAY_PHASE_HIDDEN,
    TRAY_PHASE_COUNT
};

// The fixed table of one button.
struct STrayButtonDef {
    INT x;
    INT width;
    DWORD mask;        // 0 for the pin
    ULONGLONG action;  // the shortcut action, 0 for the pin
    INT keyCode;       // by key or shortcut
    INT clickCode;     // by click
    POINT normal;      // source of the unlit cells
    POINT lit;         // source of the lit cells
    DWORD focusFrame;
};
extern const STrayButtonDef SystemTrayButtons[TRAY_BUTTON_COUNT];
// Left-to-right order of the buttons.
extern const DWORD SystemTrayButtonOrder[TRAY_BUTTON_COUNT];
// 0x1 -> 0 ... 0x100 -> 8; -1 for anything else.
INT SystemTrayButtonIndexFromMask(DWORD mask);

class CTWork_SystemTray : public ITaskWork {
public:
    struct SButton {
        GsUIF::CItem* item = nullptr;
        DWORD look = TRAY_LOOK_NORMAL;
    };

    CTWork_SystemTray() = default;
    ~CTWork_SystemTray() override { Release(); }

    HRESULT Setup(CTaskInfo* task, const SSystemTrayCreateParams& params);
    void Release();

    // The bar task alive and shown: input and focus allowed.
    void ApplyItemState(bool active);
    void EnableButtons(DWORD mask, DWORD selection);
    void UpdateButtonStates();
    // The frame's input step; the result code, or a negative HRESULT written by the parent.
    INT InputStep(DWORD elapsed);
    HRESULT Poll(INT* code, bool keepModes);
    void RunPhase(DWORD elapsed);
    // One frame: the input step unless Poll ran it, the phase while shown, the blinking. A negative
    // input step result is answered.
    HRESULT Move(DWORD elapsed);
    HRESULT Draw();
    // The button that can take the focus, first or last in left-to-right order.
    GsUIF::CItem* FindSelectableButton(bool first) const;

    // Offers the code to the parent: true when taken (a negative result goes to *error).
    bool Offer(DWORD code, INT* error);
    // Looks of the buttons with the lit bits of this frame.
    void UpdateLitBits();
    bool IsPointerInside() const;
    bool IsHiddenInactive() const;

    CTaskInfo* m_pTask = nullptr;
    INT m_X = TRAY_X;
    INT m_Y = TRAY_Y;
    SButton m_Buttons[TRAY_BUTTON_COUNT];
    GsUIF::CControl* m_pControl = nullptr;
    DWORD m_ItemId = 0;
    GsUIF::CItem* m_pItem = nullptr;
    INT m_Focused = -1;
    INT m_Decided = -1;
    BYTE m_DecidedByClick = 0;
    INT m_PollResult = 0;
    bool m_Polled = false;
    DWORD m_EnabledButtons = TRAY_BUTTONS_ALL;
    // Show and hide: the slide and fade now, those of the hidden bar, the step's clock.
    INT m_SlideX = 0, m_SlideY = 0;
    INT m_HiddenX = 0, m_HiddenY = 0;
    INT m_Fade = 0;  // 255 = invisible
    INT m_HiddenFade = 255;
    DWORD m_Duration = 1000;
    DWORD m_Elapsed = 0;
    INT m_Progress = 0;  // 0..256
    DWORD m_AutoWait = 0;
    DWORD m_HoldTime = 0;
    DWORD m_Phase = TRAY_PHASE_NONE;
    CVTexture* m_pTexture = nullptr;  // the shared image, not owned
    CGsSprite m_Sprite;
    CPolyWindow m_BackFrames[2];
    CPolyWindow m_FocusFrames[2];
    BYTE m_CallerDisabled = 0;
    DWORD m_AvailableButtons = 0;
    // Registered windows and the buttons each disallows.
    std::map<CTaskInfo*, DWORD> m_Windows;
    DWORD m_Disallowed = 0;
    CCursorBlinkMotion m_Blink;
};

// The auto-save notice.
enum class ENoticeStep { kNone, kFadeIn, kHold, kFadeOut };

class CTWork_AutoSaveNotify : public ITaskWork {
public:
    void Restart();
    void Step(DWORD elapsed);

    CVTexture* m_pTexture = nullptr;  // the shared image, not owned
    DWORD m_Time = 0;
    CTaskInfo* m_pTask = nullptr;
    ENoticeStep m_Step = ENoticeStep::kNone;
    WORD m_Opacity = 0;
};
