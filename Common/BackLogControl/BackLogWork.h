// The works behind the back log: the entry that holds the screen copy and the background under
// the new scene, and the viewer with its rows, message items, scroll bar and phases. Main thread
// only.
#pragma once

#include "Common/AnimationControl/CircularBlinkMotion.h"
#include "Common/BackLogControl/TextHistory.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Common/WindowControl/InterruptBg.h"
#include "Common/TextControl/TextField.h"
#include "Common/TextControl/TextFieldCharTexture.h"
#include "Common/UserInterface/GsUIFScrollBar.h"
#include "Common/WindowControl/PolyWindow.h"

class CUserControlGuide;

constexpr DWORD BACK_LOG_ROWS = 14;
constexpr INT BACK_LOG_ROW_X = 140;
constexpr INT BACK_LOG_ROW_Y = 58;
constexpr INT BACK_LOG_ROW_STEP = 36;
constexpr INT BACK_LOG_ROW_WIDTH = 600;
constexpr INT BACK_LOG_ROW_HEIGHT = 20;
constexpr INT BACK_LOG_ITEM_WIDTH = 550;
constexpr WORD BACK_LOG_ROOT_ID = 1100;
constexpr WORD BACK_LOG_SCROLL_ID = 14;
constexpr DWORD BACK_LOG_FADE_MS = 150;
constexpr DWORD BACK_LOG_VOICE_FADE_MS = 100;
// The viewer's phases, in the order they run.
enum EBackLogPhase : DWORD {
    BACK_LOG_PHASE_NONE = 0,
    BACK_LOG_PHASE_OPEN = 1,
    BACK_LOG_PHASE_FADE_IN,
    BACK_LOG_PHASE_FADED_IN,
    BACK_LOG_PHASE_ENABLE,
    BACK_LOG_PHASE_CLOSE,
    BACK_LOG_PHASE_FADE_OUT,
    BACK_LOG_PHASE_FADED_OUT,
    BACK_LOG_PHASE_END,
    BACK_LOG_PHASE_INTERACTIVE,  // the player scrolls, replays and leaves
};
constexpr DWORD BACK_LOG_VIEWER_PRIORITY = 10;

class CTWork_RecordInter : public ITaskWork {
public:
    CTaskInfo* m_pViewerTask = nullptr;
    CInterruptScreenCopy m_Copy;
    BYTE m_PointerMode = 0;
};

class CTWork_Record : public ITaskWork {
public:
    // One "Button" item over a message's rows; it wraps the button's own procedure.
    struct SMessageItem {
        GsUIF::CItem* item = nullptr;
        DWORD state = 0;  // 0 normal, 1 focused, 2 pressed
        CTWork_Record* owner = nullptr;
        INT firstLine = -1;
        GsUIF::ItemProc procedure = nullptr;
        void* user = nullptr;
    };
    struct SScrollBar {
        GsUIF::CItem* item = nullptr;
        GsUIF::SUIFScrollRange range{0, 0, 1, BACK_LOG_ROWS};
        DWORD state = 0;  // 0 normal, 1 hover, 2 pressed, 3 disabled
    };

    ~CTWork_Record() override { Release(); }

    // E_INVALIDARG for a null history or task; a failed step is logged and answered.
    HRESULT Setup(CTaskInfo* task, CTextRecord* history, BYTE pointerMode);
    void Release();
    HRESULT RunPhase(DWORD elapsed);
    // One frame: the phase, then the highlight's blinking.
    HRESULT Move(DWORD elapsed);
    HRESULT Draw();

    // The top line moves by delta within its range; with a change the rows and items follow, the
    // scroll bar too, and a click sounds. A row that can't be rendered is answered (the top line
    // stays moved).
    HRESULT ScrollBy(INT delta, bool clearFocus);
    HRESULT RefreshRows();
    void LayoutItems();
    void StartClosing();
    // From the message item at the index: the previous or next message takes the focus, scrolling
    // by a line at the edge. E_INVALIDARG for an index of 14 or more; E_FAIL for an item without
    // a line.
    HRESULT MoveFocus(DWORD index, bool next);
    void SetHighlight(INT line);
    GsUIF::CScrollBarForm* ScrollForm() const;
    // The first enabled message item, or the last one.
    GsUIF::CItem* EdgeItem(bool last) const;
    INT MaxTop() const;

    CTaskInfo* m_pTask = nullptr;
    CTextRecord* m_pHistory = nullptr;
    INT m_Top = 0;
    INT m_OpeningTop = 0;
    BYTE m_Quality = 6;
    CTextField m_Fields[BACK_LOG_ROWS];
    CTextFieldCharTextureBuffer m_Glyphs[BACK_LOG_ROWS];
    INT m_SlotLines[BACK_LOG_ROWS] = {};
    SMessageItem m_Items[BACK_LOG_ROWS];
    SScrollBar m_Scroll;
    INT m_HoveredPart = -1;
    INT m_FocusedLine = -1;
    INT m_Highlighted = -1;
    DWORD m_HighlightVoiceCount = 0;
    DWORD m_HighlightVoices[TEXT_LINE_VOICES] = {};
    INT m_Replayed = -1;
    INT m_PendingReplay = -1;
    bool m_Closing = false;
    BYTE m_PointerMode = 0;
    GsUIF::CItem* m_pRoot = nullptr;
    CVTexture* m_pTexture = nullptr;
    CPolyWindow m_Background;
    CPolyWindow m_Thumb;
    CPolyWindow m_Track;
    DWORD m_IconFrames[3] = {};
    DWORD m_IconTimers[3] = {};
    DWORD m_Opacity = 0;
    EBackLogPhase m_Phase = BACK_LOG_PHASE_NONE;
    DWORD m_Timer = 0;
    CUserControlGuide* m_pGuide = nullptr;
    CCursorBlinkMotion m_Blink;
    bool m_GuideWithReplay = false;
};

// The viewer task under the entry; its work set up from the current history.
HRESULT CreateBackLogViewer(CTaskInfo** slot, CTaskInfo* parent, BYTE pointerMode);
// The shared back-log image, null until loaded.
CSTexture* GetBackLogImage();
