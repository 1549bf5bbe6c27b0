// The title part: the hub between the logo and everything the player can start. The part is a
// state sequence on the root task; its title task, a child of the root task, draws the 3D
// background, the title picture, the logo and the menu, runs the intro, handles input, and
// reports one result to the part with task message 16. The load screen and the settings open
// over the title, which waits for them. Main thread only.
#pragma once

#include "Common/AnimationControl/CircularBlinkMotion.h"
#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Common/SaveScreen/SaveDataWindow.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Common/UserInterface/GsUIFItem.h"
#include "Common/vgs/VGSQWScene.h"

constexpr DWORD TITLE_MOVE_PRIORITY = 100;
constexpr DWORD TITLE_DRAW_PRIORITY = 1000;
constexpr DWORD TITLE_FADE_PRIORITY_OFFSET = 100;
constexpr LONG TITLE_BGM = 2;
constexpr DWORD TITLE_BUTTONS = 8;
constexpr WORD TITLE_ROOT_ID = 1200;
constexpr COLORREF TITLE_DISABLED_COLOR = 0x7F7F7F;
constexpr UINT TITLE_SPRITE_QUADS = 100;
constexpr DWORD TITLE_MAIN_PHASES = 32;
constexpr DWORD TITLE_BG_PHASES = 8;
// The completion bit that adds the extra battle.
constexpr DWORD TITLE_EXTRA_BATTLE_BIT = 0x4;

enum ETitleResult : DWORD {
    TITLE_RESULT_NEW_GAME = 0,
    TITLE_RESULT_LOAD = 1,  // the slot as value
    TITLE_RESULT_QUIT = 2,
    TITLE_RESULT_CG = 3,
    TITLE_RESULT_RECOLLECTION = 4,
    TITLE_RESULT_MUSIC = 5,
    TITLE_RESULT_EXTRA_BATTLE = 6,
};

enum ETitlePhase : DWORD {
    TITLE_PHASE_NONE = 0,
    TITLE_PHASE_STOP_BGM = 1,
    TITLE_PHASE_LOAD_IMAGE = 2,
    TITLE_PHASE_CLOSE_WAIT_SCREEN = 4,
    TITLE_PHASE_WAIT_SCREEN = 5,
    TITLE_PHASE_SHOW = 6,
    TITLE_PHASE_FADE_IN = 7,
    TITLE_PHASE_BACKGROUND = 9,
    TITLE_PHASE_PICTURE = 10,
    TITLE_PHASE_PAUSE = 11,
    TITLE_PHASE_MENU = 12,
    TITLE_PHASE_MENU_FADE = 14,
    TITLE_PHASE_SKIP = 15,
    TITLE_PHASE_SKIP_WAIT = 16,
    TITLE_PHASE_IDLE = 17,
    TITLE_PHASE_READY = 18,
    TITLE_PHASE_LOAD_STEP = 23,
    TITLE_PHASE_OPEN_LOAD = 24,
    TITLE_PHASE_LOAD_CLOSED = 25,
    TITLE_PHASE_SETTINGS = 29,
    TITLE_PHASE_LEAVE = 30,
    TITLE_PHASE_CLOSE = 31,
};

enum ETitleBgPhase : DWORD {
    TITLE_BG_NONE = 0,
    TITLE_BG_LOAD = 1,
    TITLE_BG_TEXTURES = 2,
    TITLE_BG_SHOW = 4,
    TITLE_BG_UNCOVER = 5,
    TITLE_BG_READY = 7,
};

// A button's place and its label parts in the normal, focused and pressed states.
struct STitleButtonDesc {
    INT x, y, width, height;
    SSpritePart labels[3];
};

struct STitleButton {
    GsUIF::CItem* item = nullptr;
    DWORD state = 0;  // 0 normal, 1 focused, 2 pressed
    bool disabled = false;
    const SSpritePart* labels = nullptr;
};

// The eight buttons, by item id.
extern const STitleButtonDesc TITLE_BUTTONS_DESC[TITLE_BUTTONS];

// The part's work on the root task: the title task's slot, the state its result picks.
class CTWork_TitlePart : public CTWork_GamePart {};

class CTWork_Title : public ITaskWork {
public:
    ~CTWork_Title() override;

    HRESULT Setup(CTaskInfo* task);
    HRESULT Update(DWORD ms);
    HRESULT Draw();
    // The intro's skip test: interface animation off, decide or cancel pressed or fast-forward
    // held (keys), or a click (pointer).
    bool IsSkipRequested();
    HRESULT CreateMenu();
    HRESULT OnButtonActivated(DWORD id);
    int OnNotify(const GsUIF::SUIFNotify* notify);

    CTaskInfo* m_pTask = nullptr;
    CTaskInfo* m_pFadeTask = nullptr;
    CVGSQWScene m_Scene;
    CSTextureArray m_Images;  // the one image of "title.vyk", the texture's source
    CVTexture* m_pTexture = nullptr;
    DWORD m_Phase = TITLE_PHASE_NONE;
    DWORD m_BgPhase = TITLE_BG_NONE;
    bool m_BgShown = false;
    bool m_TexturesCreated = false;
    DWORD m_BgTimer = 0;
    DWORD m_Cover = 0;
    STitleButton m_Buttons[TITLE_BUTTONS];
    DWORD m_ButtonCount = 0;
    GsUIF::CItem* m_pRoot = nullptr;
    BYTE m_Activation = 0;  // 1 when the last activation was a click
    CGsSprite m_Sprite;
    WORD m_PictureAlpha = 0;
    WORD m_MenuAlpha = 0;
    float m_MenuScaleX = 0.0f;
    float m_MenuScaleY = 0.0f;
    DWORD m_MenuTimer = 0;
    DWORD m_Result = TITLE_RESULT_NEW_GAME;
    DWORD m_Slot = 0;
    SSaveWindowParam m_LoadParam{};
    CCursorBlinkMotion m_Blink;
    LONG m_Bgm = TITLE_BGM;

private:
    HRESULT InrRunMain(DWORD ms);
    HRESULT InrRunBackground(DWORD ms);
    HRESULT InrLoadImage();
    HRESULT InrStartFade(bool fadeIn, DWORD duration);
    HRESULT InrDrawBackground();
    HRESULT InrQueueButtons(bool glow);
    void InrSetResult(DWORD result);
};

// The part's entry (from the logo and from a game that returns to the title). A work still
// attached is a logged box and the error result; any other failure is a fatal error report.
STaskResult StartTitlePart(CTaskInfo* task);
// While the title task lives; then the state its result picked, through TitlePartLeaveState.
STaskResult TitlePartWaitState(CTaskInfo* task);
// LeaveGamePart: the title part's leave state.
inline constexpr TaskFunc TitlePartLeaveState = LeaveGamePart;
// Only message 16 from the part's own title task counts: its result picks the next state.
int OnTitlePartMessage(CTaskInfo* task, DWORD msg, DWORD_PTR arg);
// Where the extras return: the current work released, the title part next.
STaskResult ReturnToTitle(CTaskInfo* task);
// The title task in the slot under the parent: E_FAIL when the task or its work can't be made,
// the set-up's failure otherwise (the task then gone).
HRESULT CreateTitleTask(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority);
