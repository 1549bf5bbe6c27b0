// The enemy status screen: the enemy the party meets, with its portrait, name plate, HP, first
// profile text and up to six of its set skills as buttons; the focused skill is described on the
// enemy skill card. A portrait click plays one of the enemy's status voices; the side tab opens
// the side menu (skill screen, character status, deck screen in party mode, information picture).
// Started by the status window as its only child; it tells the frame by task message 16 what comes
// next (2 close, 3 skill screen, 4 character status, 8 deck screen in party mode). Main thread only.
#pragma once

#include <memory>

#include "Common/AnimationControl/CircularBlinkMotion.h"
#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Common/TextControl/TextFieldCharTexture.h"
#include "Game/StatusWindow/CharaVoicePlay.h"
#include "Game/StatusWindow/DeckMenu.h"
#include "Game/StatusWindow/FloatWindowEnemy.h"
#include "Game/StatusWindow/InfoButton.h"
#include "Game/StatusWindow/InfoView.h"
#include "Game/StatusWindow/StatusText.h"

class CCharData;
class CUserControlGuide;
struct SCharSkill;
namespace GsUIF {
class CControl;
class CItem;
struct SUIFNotify;
}  // namespace GsUIF

namespace StatusWindow {

class CStatusWindowResource;

enum EEnemyStatusPhase : DWORD {
    ENEMY_PHASE_IDLE = 0,
    ENEMY_PHASE_SHOW = 1,
    ENEMY_PHASE_FADE_IN = 2,
    ENEMY_PHASE_CLOSE = 3,
    ENEMY_PHASE_END = 4,
    ENEMY_PHASE_RESTORE = 5,
    ENEMY_PHASE_INPUT = 6,
    ENEMY_PHASE_DECIDED = 7,
    ENEMY_PHASE_MENU_OPEN = 8,
    ENEMY_PHASE_MENU_WAIT = 9,
    ENEMY_PHASE_MENU_CLOSE = 10,
    ENEMY_PHASE_FADE_OUT_START = 11,
    ENEMY_PHASE_FADE_OUT = 12,
    ENEMY_PHASE_INFO_SHOW = 13,
    ENEMY_PHASE_INFO = 14,
    ENEMY_PHASES = 15,
};

constexpr DWORD ENEMY_SKILL_BUTTONS = 6;
constexpr WORD ENEMY_ID_SIDE_TAB = 6;
constexpr DWORD ENEMY_ITEMS = 7;
constexpr WORD ENEMY_ID_SIDE_MENU = 7;
constexpr DWORD ENEMY_BUTTON_TEXTS = 3;
constexpr DWORD ENEMY_INFO_PICTURE = 3;

// The target-range label of range 0..9; null above.
const WCHAR* EnemyTargetRangeLabel(DWORD range);

// One control of the screen: the six skill buttons and the side tab.
struct SEnemySkillButton {
    GsUIF::CItem* item = nullptr;
    DWORD state = 0;  // 0 normal, 1 focused, 2 pressed
    // The short name, the kind label (set, not drawn) and the target-range label.
    std::unique_ptr<CStatusText> texts[ENEMY_BUTTON_TEXTS];
    const SCharSkill* skill = nullptr;
    DWORD colour = 0xFFFFFF;
    WORD alpha = 255;
};

class CTWork_EnemyStatus : public ITaskWork {
public:
    // The root item goes with its subtree; the voice stops.
    ~CTWork_EnemyStatus() override;

    struct SInit {
        CTaskInfo* task = nullptr;
        CTaskInfo* frame = nullptr;
        DWORD openTime = 0;
        DWORD movePriority = 0;
        DWORD drawPriority = 0;
        CStatusWindowResource* resource = nullptr;
        CUserControlGuide* guide = nullptr;
        BYTE* pointerMode = nullptr;
        CCharData* enemy = nullptr;
        DWORD mode = 0;
    };
    // E_INVALIDARG (logged) for a null task, resource, guide, pointer-mode byte or enemy. The enemy
    // is healed and its gauge filled unless the window was opened in a battle's mode 2; the card,
    // the texts and the profile are set up; phase 1.
    HRESULT Init(const SInit& init);
    // E_INVALIDARG without a control, 0x8000000A without the images. The enemy's portrait, the
    // items, the guide and the side menu; phase 1.
    HRESULT Setup(GsUIF::CControl* control, GsUIF::CItem* parentItem, WORD itemId);
    HRESULT CreateItems(GsUIF::CControl* control, GsUIF::CItem* parentItem, WORD itemId);
    // Profile text n; without profile texts a report line, 1 and an empty field; E_FAIL for n past
    // the texts.
    HRESULT ShowProfile(DWORD n);
    HRESULT Move(DWORD ms);
    HRESULT Draw();
    // E_INVALIDARG (logged) for 15 and above.
    HRESULT SetPhase(DWORD phase);
    // E_FAIL (logged) for a state above 2.
    HRESULT SetItemState(DWORD id, DWORD state);
    HRESULT OpenSideMenu();
    int ItemProc(GsUIF::CItem* item, DWORD message, void* parameter);

    DWORD GetPhase() const { return m_Phase; }
    const SEnemySkillButton& GetButton(DWORD id) const { return m_Buttons[id < ENEMY_ITEMS ? id : 0]; }
    INT GetFocused() const { return m_Focused; }
    DWORD GetResult() const { return m_Result; }
    float GetAlpha() const { return m_Alpha; }
    DWORD GetPercent() const { return m_Percent; }
    DWORD GetGrey() const { return m_Grey; }
    bool IsDimmed() const { return m_Dim; }
    LONG GetTabAngle() const { return m_TabAngle; }
    BYTE GetPointerFlag() const { return m_PointerFlag; }
    CDeckMenu& SideMenu() { return m_SideMenu; }
    CInfoButton& HelpButton() { return m_HelpButton; }
    const CInfoView& InfoView() const { return m_InfoView; }
    CCharaVoicePlay& Voice() { return m_Voice; }
    CFloatWindow_Enemy& Card() { return m_Card; }
    GsUIF::CItem* GetRoot() const { return m_pRoot; }

private:
    using PhaseFunc = HRESULT (CTWork_EnemyStatus::*)(DWORD ms);
    static const PhaseFunc kPhases[ENEMY_PHASES];

    HRESULT PhaseNone(DWORD ms);
    HRESULT PhaseShow(DWORD ms);
    HRESULT PhaseFadeIn(DWORD ms);
    HRESULT PhaseClose(DWORD ms);
    HRESULT PhaseEnd(DWORD ms);
    HRESULT PhaseRestore(DWORD ms);
    HRESULT PhaseInput(DWORD ms);
    HRESULT PhaseDecided(DWORD ms);
    HRESULT PhaseMenuOpen(DWORD ms);
    HRESULT PhaseMenuWait(DWORD ms);
    HRESULT PhaseMenuClose(DWORD ms);
    HRESULT PhaseFadeOutStart(DWORD ms);
    HRESULT PhaseFadeOut(DWORD ms);
    HRESULT PhaseInfoShow(DWORD ms);
    HRESULT PhaseInfo(DWORD ms);

    HRESULT InrCreateButton(WORD id, const SCharSkill* skill);
    HRESULT InrSetButtonTexts(SEnemySkillButton& button);
    HRESULT InrCreateSideMenu();
    void InrSetGuide(DWORD list);
    void InrTellFrame(DWORD code);
    // Buttons 0 up to the first without a skill.
    DWORD InrShownButtons() const;
    void InrEnableSkillButtons(bool enable);
    void OnDecided(GsUIF::CItem* item, BYTE pointer);
    HRESULT InrDrawWindow(CVTexture* page3, CVTexture* page1, WORD a, DWORD c);
    HRESULT InrDrawButtons(CVTexture* page3, CVTexture* page1, WORD a);
    HRESULT InrDrawSideTab(CVTexture* page1, WORD a);

    CTaskInfo* m_pTask = nullptr;
    CTaskInfo* m_pFrame = nullptr;
    CStatusWindowResource* m_pResource = nullptr;
    CUserControlGuide* m_pGuide = nullptr;
    GsUIF::CControl* m_pControl = nullptr;
    GsUIF::CItem* m_pRoot = nullptr;
    SEnemySkillButton m_Buttons[ENEMY_ITEMS];
    WORD m_DefaultFocus = 0;
    DWORD m_Phase = ENEMY_PHASE_IDLE;
    DWORD m_Mode = 0;
    CCharData* m_pEnemy = nullptr;
    BYTE* m_pPointerMode = nullptr;
    BYTE m_PointerFlag = 0;
    INT m_Focused = -1;
    DWORD m_DecidedId = 0;
    bool m_Decided = false;
    GsUIF::CItem* m_pDecidedItem = nullptr;
    DWORD m_Result = 0;
    DWORD m_FadeMs = 0;
    DWORD m_FadeClock = 0;
    float m_Alpha = 0.0f;
    LONG m_TabAngle = 90;
    DWORD m_MenuClock = 0;
    DWORD m_Percent = 0;
    DWORD m_Grey = 255;
    bool m_Dim = false;
    bool m_PortraitPending = false;

    CStatusText m_Profile;
    CTextFieldCharTextureBuffer m_Glyphs;
    CGsSprite m_Sprite;
    CCursorBlinkMotion m_Blink;
    CFloatWindow_Enemy m_Card;
    CDeckMenu m_SideMenu;
    CInfoButton m_HelpButton;
    CInfoView m_InfoView;
    CCharaVoicePlay m_Voice;
};

}  // namespace StatusWindow

// E_INVALIDARG (logged) for a null resource, control guide, control or pointer-mode byte; failures
// leave no task.
HRESULT StartEnemyStatusScreen(CTaskInfo** slot, CTaskInfo* frame, CTaskInfo* background, DWORD openTime,
                               DWORD movePriority, DWORD drawPriority,
                               StatusWindow::CStatusWindowResource* resource, CUserControlGuide* guide,
                               GsUIF::CControl* control, GsUIF::CItem* parentItem, WORD itemId,
                               BYTE* pointerMode, CCharData* enemy, DWORD mode);
