/*
 * Runs the status screen of one enemy: up to six skill buttons, a side tab with a menu, a profile,
 * a card and an information picture. StartEnemyStatusScreen creates the task, and Init followed by
 * Setup builds the parts while the task is hidden. After that Move runs one phase function a call,
 * and the phases hand over through SetPhase. Item notices arrive in ItemProc between phases and
 * change button states or, through OnDecided, the phase. m_Decided blocks those notices from a
 * decision until PhaseRestore, and m_PointerFlag carries whether mouse or keys were used last,
 * back to the caller's pointer mode on leaving.
 */
#include "Game/StatusWindow/EnemyStatus.h"

#include <iterator>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/WindowControl/ControlGuide.h"
#include "Game/StatusWindow/CharaStatus.h"
#include "Game/StatusWindow/SkillSelect.h"
#include "Game/StatusWindow/StatusScreenTask.h"
#include "Game/StatusWindow/StatusWindow.h"
#include "Game/StatusWindow/StatusWindowCommon.h"
#include "Game/datachar/CharData.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"

namespace StatusWindow {

namespace {

using GsUIF::CItem;
using GsUIF::SUIFItemDesc;
using GsUIF::SUIFNotify;

constexpr DWORD kNone = GsUIF::UIF_LINK_NONE;
constexpr DWORD kGlyphSide = 256;
constexpr UINT kSpriteQuads = 100;
// The menu phases use the elapsed milliseconds directly as m_Percent, which is right only while
// this is 100.
constexpr DWORD kMenuMs = 100;
constexpr DWORD kGuideMain = 3;
constexpr DWORD kGuideMenu = 7;
constexpr DWORD kShownFlags = 5;
constexpr DWORD kTextSize = 16;

struct SButtonPlace {
    INT x, y;
    DWORD up, down, left, right;
};
// Two columns of three rows, with links by button number. Up and down wrap within a column: 0 goes
// up to 4 and 4 goes down to 0. The left column has no left link because ItemProc turns that key
// into opening the side tab.
constexpr SButtonPlace kPlaces[ENEMY_SKILL_BUTTONS] = {
    {15, 199, 4, 2, kNone, 1}, {261, 199, 5, 3, 0, 0}, {15, 259, 0, 4, kNone, 3},
    {261, 259, 1, 5, 2, 2},    {15, 319, 2, 0, kNone, 5}, {261, 319, 3, 1, 4, 4},
};
constexpr INT kButtonWidth = 257;
constexpr INT kButtonHeight = 60;

constexpr const WCHAR* kRangeLabels[10] = {u"自分",     u"味方",       u"任意エリア", u"エリアＡ",
                                           u"エリアＡＢ", u"エリアＡＣ", u"エリアＢ",   u"エリアＢＣ",
                                           u"エリアＣ",  u"全体"};

int InrMessage(CTaskInfo*, DWORD, DWORD_PTR) {
    return 0;
}

// The user pointer is the screen's work, handed over when the root item is created; without it the
// item gets the default handling.
int InrItemProc(CItem* item, DWORD message, void* parameter, void* user) {
    auto* work = static_cast<CTWork_EnemyStatus*>(user);
    if (!work) return GsUIF::DefaultItemProc(item, message, parameter, user);
    return work->ItemProc(item, message, parameter);
}

}  // namespace

// Null for a range past the ten labels, which the caller has to handle.
const WCHAR* EnemyTargetRangeLabel(DWORD range) {
    return range < std::size(kRangeLabels) ? kRangeLabels[range] : nullptr;
}

// Indexed by m_Phase in Move, so the order must match the values of the phase constants.
const CTWork_EnemyStatus::PhaseFunc CTWork_EnemyStatus::kPhases[ENEMY_PHASES] = {
    &CTWork_EnemyStatus::PhaseNone,         &CTWork_EnemyStatus::PhaseShow,
    &CTWork_EnemyStatus::PhaseFadeIn,       &CTWork_EnemyStatus::PhaseClose,
    &CTWork_EnemyStatus::PhaseEnd,          &CTWork_EnemyStatus::PhaseRestore,
    &CTWork_EnemyStatus::PhaseInput,        &CTWork_EnemyStatus::PhaseDecided,
    &CTWork_EnemyStatus::PhaseMenuOpen,     &CTWork_EnemyStatus::PhaseMenuWait,
    &CTWork_EnemyStatus::PhaseMenuClose,    &CTWork_EnemyStatus::PhaseFadeOutStart,
    &CTWork_EnemyStatus::PhaseFadeOut,      &CTWork_EnemyStatus::PhaseInfoShow,
    &CTWork_EnemyStatus::PhaseInfo,
};

CTWork_EnemyStatus::~CTWork_EnemyStatus() {
    m_Voice.Close();
    // The root item's procedure holds a pointer to this object, so the item must not outlive it.
    // It is deleted only if the control still contains it, and the control itself must still exist
    // here.
    if (m_pControl && m_pRoot && m_pControl->ContainsItem(m_pRoot)) m_pControl->DeleteItem(m_pRoot);
    m_pRoot = nullptr;
    m_InfoView.Release();
}

// Keeps the caller's pointers without taking ownership, so the enemy, images, guide and pointer
// mode must outlive the screen. Has to run before Setup, which needs the images and the glyph
// buffer made here.
HRESULT CTWork_EnemyStatus::Init(const SInit& init) {
    if (!init.task || !init.resource || !init.guide || !init.pointerMode || !init.enemy)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : enemy status without its task, images, guide or enemy");
    m_pTask = init.task;
    m_pTask->SetMessageFunc(InrMessage);
    // The task stays hidden until PhaseShow has the portrait.
    HideTask(m_pTask);
    m_pFrame = init.frame;
    m_FadeMs = init.openTime;
    m_pResource = init.resource;
    m_pGuide = init.guide;
    m_pPointerMode = init.pointerMode;
    // The screen works on its own copy; the caller's value is written back only in PhaseClose or
    // at the end of PhaseFadeOut.
    m_PointerFlag = *init.pointerMode;
    m_pEnemy = init.enemy;
    m_Mode = init.mode;
    m_Focused = -1;
    // Outside battle the enemy is shown restored. This changes the caller's character itself, not
    // a copy.
    if (m_Mode != STATUS_MODE_BATTLE) {
        m_pEnemy->RecoverHpPercent(100);
        m_pEnemy->FillActiveGauge();
    }
    m_DefaultFocus = 0;
    // An angle of 90 is the tab with its menu closed, 0 with it open.
    m_TabAngle = 90;
    m_Decided = false;
    m_pDecidedItem = nullptr;
    HRESULT hr = m_HelpButton.Init(STATUS_INFO_BUTTON_LAYERS);
    m_HelpButton.SetPosition(759, 1);
    const UINT side = kGlyphSide;
    // The card, the profile and the button texts all share this one glyph texture.
    if (SUCCEEDED(hr)) hr = m_Glyphs.Create(&g_Graphics, 1, &side);
    if (SUCCEEDED(hr)) hr = m_Sprite.Create(kSpriteQuads);
    if (SUCCEEDED(hr)) hr = m_Card.Setup(&m_Glyphs);
    if (SUCCEEDED(hr)) hr = m_Profile.Init(&m_Glyphs);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : enemy status drawing parts : hr=0x%08x", hr);
    m_Card.SetPosition(506, 94);
    m_Profile.SetPosition(106, 444);
    // A profile that can't be set leaves its field empty; the screen goes on.
    hr = ShowProfile(0);
    if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : enemy profile : hr=0x%08x", hr);
    return SetPhase(ENEMY_PHASE_SHOW);
}

// Returns 1, a success code, when there is no profile, after emptying the field. An index at or
// past the count fails: with two texts, n = 2 is refused.
HRESULT CTWork_EnemyStatus::ShowProfile(DWORD n) {
    const SChraProfile* profile = m_pEnemy ? m_pEnemy->GetProfile() : nullptr;
    const DWORD count = profile && profile->textCount > 0 ? static_cast<DWORD>(profile->textCount) : 0;
    if (count == 0) {
        Log(SRC_LOC, LOG_REPORT, u"プロフィールがありませんでした。\n");
        m_Profile.SetText(u"", kTextSize, 0, 0, STATUS_TEXT_ALIGNMENT);
        return 1;
    }
    // Only the first text is kept with the character.
    const WCHAR* text = n < count ? m_pEnemy->GetProfileText(n) : nullptr;
    if (!text) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : enemy profile text %u of %u", n, count);
    return m_Profile.SetText(text, kTextSize, 0, 0, STATUS_TEXT_ALIGNMENT);
}

// Builds what needs the control, after Init. A failed portrait or guide is only logged, while a
// failed item or side menu ends the set-up.
HRESULT CTWork_EnemyStatus::Setup(GsUIF::CControl* control, CItem* parentItem, WORD itemId) {
    if (!control) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : enemy status without a control");
    // This is the value of E_PENDING: the images are stored by Init, which has not succeeded yet.
    if (!m_pResource) return LogHr(0x8000000A, SRC_LOC, LOG_ERROR, u"error : enemy status without its images");
    HRESULT hr = m_pResource->DrawPortrait(STATUS_PORTRAIT_ENEMY);
    // The portrait job may still run: the page is filled once it has ended.
    m_PortraitPending = hr == E_PENDING;
    if (FAILED(hr) && !m_PortraitPending)
        Log(SRC_LOC, LOG_ERROR, u"error : enemy status portrait : hr=0x%08x", hr);
    hr = CreateItems(control, parentItem, itemId);
    if (FAILED(hr)) return hr;
    InrSetGuide(kGuideMain);
    hr = InrCreateSideMenu();
    if (FAILED(hr)) return hr;
    return SetPhase(ENEMY_PHASE_SHOW);
}

// Creates the root, then the six buttons and the side tab beneath it. The buttons must all exist
// before their links are corrected, since the links are set on the items.
HRESULT CTWork_EnemyStatus::CreateItems(GsUIF::CControl* control, CItem* parentItem, WORD itemId) {
    m_pControl = control;
    HRESULT hr = GsUIF::CreatePlainItem(&m_pRoot, control, parentItem, itemId, 0, 0, InrItemProc, this,
                                        GsUIF::UIF_ITEM_WALK_STOP);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : enemy status root item : hr=0x%08x", hr);
    m_pRoot->SetInputLevel(control->GetInputLevel(0));
    for (WORD id = 0; id < ENEMY_SKILL_BUTTONS; ++id) {
        hr = InrCreateButton(id, m_pEnemy->GetSetSkill(id));
        if (FAILED(hr)) return hr;
    }
    // Down and sideways the missing last row's buttons lead back up.
    if (!m_Buttons[4].skill) m_Buttons[2].item->SetLinkDown(0);
    // With five skills only button 5 is missing, so 3 leads down to 1 and 4 has no right
    // neighbour. With four, 2 also leads down to 0.
    if (!m_Buttons[5].skill) {
        m_Buttons[3].item->SetLinkDown(1);
        m_Buttons[4].item->SetLinkRight(kNone);
    }
    // The tab takes the array entry of its own id, next to the skill buttons, so ItemProc can
    // treat both alike. Right from it leads to the first button.
    SUIFItemDesc tab{};
    tab.id = ENEMY_ID_SIDE_TAB;
    tab.flags = kShownFlags;
    tab.x = 0;
    tab.y = 400;
    tab.width = 23;
    tab.height = 140;
    tab.linkUp = tab.linkDown = tab.linkLeft = kNone;
    tab.linkRight = 0;
    hr = control->CreateItem(&m_Buttons[ENEMY_ID_SIDE_TAB].item, m_pRoot, u"Button", &tab, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : enemy status side tab : hr=0x%08x", hr);
    // No input reaches the items during the fade-in; PhaseRestore enables the root.
    m_pRoot->Enable(false);
    return S_OK;
}

// Creates the item and its three texts even for an empty place, because CreateItems sets links on
// buttons 4 and 5 without testing the item.
HRESULT CTWork_EnemyStatus::InrCreateButton(WORD id, const SCharSkill* skill) {
    SEnemySkillButton& b = m_Buttons[id];
    const SButtonPlace& p = kPlaces[id];
    b.skill = skill;
    SUIFItemDesc desc{};
    desc.id = id;
    // An empty place gets no flags, and InrEnableSkillButtons later keeps it disabled.
    desc.flags = skill ? kShownFlags : 0;
    desc.x = p.x;
    desc.y = p.y;
    desc.width = kButtonWidth;
    desc.height = kButtonHeight;
    desc.linkUp = p.up;
    desc.linkDown = p.down;
    desc.linkLeft = p.left;
    desc.linkRight = p.right;
    HRESULT hr = m_pControl->CreateItem(&b.item, m_pRoot, u"Button", &desc, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : enemy status button %u : hr=0x%08x", id, hr);
    for (auto& text : b.texts) {
        text = std::make_unique<CStatusText>();
        hr = text->Init(&m_Glyphs);
        if (FAILED(hr)) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : enemy status button %u text : hr=0x%08x", id, hr);
        text->SetPosition(p.x, p.y);
    }
    return skill ? InrSetButtonTexts(b) : S_OK;
}

// Needs a button with a skill. Fills the short name, the kind and the target range, and places
// them within the button; it reports success even when a text fails.
HRESULT CTWork_EnemyStatus::InrSetButtonTexts(SEnemySkillButton& b) {
    const SSkillData& record = b.skill->current;
    const WCHAR* kind = SkillKindLabel(record.category);
    const WCHAR* range = EnemyTargetRangeLabel(record.targetKind);
    // A value past the tables shows no label rather than failing the screen.
    if (!kind || !range)
        Log(SRC_LOC, LOG_ERROR, u"error : enemy skill \"%s\" of kind %u, range %u", record.name, record.category,
            record.targetKind);
    // The first failure skips the remaining texts and offsets.
    HRESULT hr = b.texts[0]->SetText(record.shortName, kTextSize, 0, 0, STATUS_TEXT_ALIGNMENT);
    if (SUCCEEDED(hr)) hr = b.texts[1]->SetText(kind ? kind : u"", kTextSize, 0, 0, STATUS_TEXT_ALIGNMENT);
    if (SUCCEEDED(hr)) hr = b.texts[2]->SetText(range ? range : u"", kTextSize, 0, -3, STATUS_TEXT_ALIGNMENT);
    if (SUCCEEDED(hr)) hr = b.texts[0]->SetOffset(24, 14);
    if (SUCCEEDED(hr)) hr = b.texts[1]->SetOffset(36, 33);
    if (SUCCEEDED(hr)) hr = b.texts[2]->SetOffset(164, 33);
    // A text that can't be set stays empty; the button still works.
    if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : enemy skill \"%s\" texts : hr=0x%08x", record.name, hr);
    return S_OK;
}

// Builds the four-entry menu opened by the side tab. The entry ids matter beyond this method:
// PhaseMenuClose picks the next screen from them.
HRESULT CTWork_EnemyStatus::InrCreateSideMenu() {
    struct SEntry {
        WORD id;
        SDeckMenuImage label;
        INT y;
    };
    // Entry 2 wears a different label when the screen runs in the menu's enemy mode; its result
    // stays the same.
    const SDeckMenuImage skill = m_Mode == STATUS_MODE_MENU_ENEMY ? SDeckMenuImage{881, 860, 113, 25, {}}
                                                                  : SDeckMenuImage{881, 836, 127, 25, {}};
    // The y values are 25 apart, the height of an entry, so from top to bottom the ids read 1, 2,
    // 3, 0.
    const SEntry kEntries[4] = {{2, skill, 340},
                                {0, {693, 940, 97, 25, {}}, 390},
                                {1, {881, 786, 127, 25, {}}, 315},
                                {3, {881, 885, 127, 25, {}}, 365}};
    SDeckMenuEntry entries[4]{};
    for (DWORD i = 0; i < 4; ++i) {
        SDeckMenuEntry& e = entries[i];
        e.id = kEntries[i].id;
        e.x = 29;
        e.y = kEntries[i].y;
        e.width = 133;
        e.height = 25;
        // Every state of an entry shows the same label image.
        for (SDeckMenuImage& image : e.images) image = kEntries[i].label;
    }
    const HRESULT hr = m_SideMenu.Create(entries, 4, m_pResource, m_pControl, m_pRoot, ENEMY_ID_SIDE_MENU);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : enemy status side menu : hr=0x%08x", hr);
    m_SideMenu.MoveTo(29, 400);
    return S_OK;
}

void CTWork_EnemyStatus::InrSetGuide(DWORD list) {
    if (!m_pGuide || !m_pResource) return;
    m_pGuide->SetOpacity(255);
    m_pGuide->SetAlignment(CONTROL_GUIDE_ALIGN_RIGHT);
    m_pGuide->SetPosition(790, 592);
    const HRESULT hr = m_pGuide->SetEntries(StatusGuideLists(list), m_pResource->GetWindowImage(1));
    // The screen works without its guide.
    if (FAILED(hr)) Log(SRC_LOC, LOG_WARNING, u"enemy status : guide list %u : hr=0x%08x", list, hr);
}

// The message lives on this stack frame, so the receiver must copy what it needs before the call
// returns.
void CTWork_EnemyStatus::InrTellFrame(DWORD code) {
    STaskResultMsg message{m_pTask, code, 0};
    if (m_pTask) m_pTask->SendMessageToParent(TASKMSG_RESULT, reinterpret_cast<DWORD_PTR>(&message));
}

// Counts up to the first button without a skill. Skills in places 0, 1 and 3 give 2, so a skill
// behind a gap is not counted and its button stays disabled.
DWORD CTWork_EnemyStatus::InrShownButtons() const {
    DWORD n = 0;
    while (n < ENEMY_SKILL_BUTTONS && m_Buttons[n].skill) ++n;
    return n;
}

// Disabling reaches all six buttons, enabling only the counted ones. The side tab is left alone;
// callers switch it themselves.
void CTWork_EnemyStatus::InrEnableSkillButtons(bool enable) {
    const DWORD shown = InrShownButtons();
    for (DWORD id = 0; id < ENEMY_SKILL_BUTTONS; ++id)
        if (m_Buttons[id].item) m_Buttons[id].item->Enable(enable && id < shown);
}

// Only stores the number: the new phase first runs on the next Move. A number past the table is
// refused and the current phase stays.
HRESULT CTWork_EnemyStatus::SetPhase(DWORD phase) {
    if (phase >= ENEMY_PHASES)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : enemy status phase %u refused", phase);
    m_Phase = phase;
    return S_OK;
}

HRESULT CTWork_EnemyStatus::SetItemState(DWORD id, DWORD state) {
    if (id >= ENEMY_ITEMS || state > 2)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : enemy status item %u state %u refused", id, state);
    m_Buttons[id].state = state;
    return S_OK;
}

HRESULT CTWork_EnemyStatus::Move(DWORD ms) {
    // The phase function may change m_Phase, so the number is kept for the log to name the phase
    // that really ran.
    const DWORD phase = m_Phase;
    HRESULT hr = phase < ENEMY_PHASES ? (this->*kPhases[phase])(ms) : E_INVALIDARG;
    // A failed phase also skips the animation updates below for this call.
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : enemy status phase %u : hr=0x%08x", phase, hr);
    m_SideMenu.Update(ms);
    m_Card.Advance(ms);
    // Brightness falls as m_Percent rises: 0 gives 255, 50 gives 155 and 100 gives 55.
    m_Grey = 255 - m_Percent * 200 / 100;
    m_Blink.Advance(ms);
    m_HelpButton.Update(ms);
    return S_OK;
}

// ---- phases

HRESULT CTWork_EnemyStatus::PhaseNone(DWORD) {
    // Sets no new phase, so the screen rests here until something else calls SetPhase.
    return S_OK;
}

// Asks again for a portrait that was still pending and stays in this phase, hidden, until the
// answer changes. A portrait that fails is logged and the screen appears without waiting further.
HRESULT CTWork_EnemyStatus::PhaseShow(DWORD) {
    if (m_PortraitPending) {
        const HRESULT hr = m_pResource->DrawPortrait(STATUS_PORTRAIT_ENEMY);
        if (hr == E_PENDING) return S_OK;
        m_PortraitPending = false;
        if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : enemy status portrait : hr=0x%08x", hr);
    }
    ShowTask(m_pTask);
    m_Alpha = 0.0f;
    m_FadeClock = 0;
    return SetPhase(ENEMY_PHASE_FADE_IN);
}

// With a fade time of 200 and 50 elapsed the alpha is 0.25. A time of 0 finishes on the first
// call, which also keeps it out of the division.
HRESULT CTWork_EnemyStatus::PhaseFadeIn(DWORD ms) {
    m_FadeClock += ms;
    const bool done = m_FadeMs == 0 || m_FadeClock >= m_FadeMs;
    m_Alpha = done ? 1.0f : static_cast<float>(m_FadeClock) / static_cast<float>(m_FadeMs);
    return done ? SetPhase(ENEMY_PHASE_RESTORE) : S_OK;
}

// The way out without a fade, taken on cancel outside the menu's enemy mode. It reports the close
// to the parent, and the task is ended by the next phase.
HRESULT CTWork_EnemyStatus::PhaseClose(DWORD) {
    m_Voice.Stop();
    InrTellFrame(STATUS_CODE_CLOSE);
    *m_pPointerMode = m_PointerFlag;
    return SetPhase(ENEMY_PHASE_END);
}

HRESULT CTWork_EnemyStatus::PhaseEnd(DWORD) {
    EndTaskKeepSlot(m_pTask);
    return SetPhase(ENEMY_PHASE_IDLE);
}

// Every return to input passes through here: after the fade-in, after the menu closes without
// another screen, and after the information picture.
HRESULT CTWork_EnemyStatus::PhaseRestore(DWORD) {
    // Must be cleared before focus is given below, because ItemProc ignores focus notices while it
    // is set and the button would not light up.
    m_Decided = false;
    for (SEnemySkillButton& b : m_Buttons) b.state = 0;
    m_pRoot->Enable(true);
    InrEnableSkillButtons(true);
    m_HelpButton.SetEnabled(true);
    InrSetGuide(kGuideMain);
    Log(SRC_LOC, LOG_REPORT, u"enemy status : input (\"%s\", %u skills, HP %d of %d, mode %u)",
        m_pEnemy->GetNameText(), InrShownButtons(), m_pEnemy->GetHp(), m_pEnemy->GetMaxHp(), m_Mode);
    // With the mouse, whatever lies under the pointer takes the focus. With keys it returns to the
    // side tab if that was decided before, else to button 0, and an item that isn't visible gets
    // none.
    if (m_PointerFlag) {
        m_pControl->RequestHitTest();
    } else if (CItem* target = m_pDecidedItem ? m_pDecidedItem : m_Buttons[m_DefaultFocus].item) {
        if (target->IsVisible()) target->SetFocus(0);
    }
    return SetPhase(ENEMY_PHASE_INPUT);
}

// Leaving is tested first, so a cancel in the same frame wins over the voice, the picture and the
// menu. Nothing is read while a modal task runs.
HRESULT CTWork_EnemyStatus::PhaseInput(DWORD) {
    if (IsModalTaskRunning()) return S_OK;
    const STaskFrameInput& in = GetFrameInput();
    const bool right = in.IsPressed(INPUT_RIGHT_CLICK);
    if (right || in.IsPressed(INPUT_CANCEL)) {
        // A right click leaves in mouse mode, the cancel key in key mode.
        m_PointerFlag = right ? 1 : 0;
        PlaySystemSe(SYSTEM_SE_CLOSE);
        // In this mode cancel leads to the skill screen through the fade; in the others the screen
        // just closes.
        if (m_Mode == STATUS_MODE_MENU_ENEMY) {
            m_Result = STATUS_CODE_SKILL;
            return SetPhase(ENEMY_PHASE_FADE_OUT_START);
        }
        m_pRoot->Enable(false);
        return SetPhase(ENEMY_PHASE_CLOSE);
    }
    if (in.IsPressed(INPUT_LEFT_CLICK) && IsOnStatusPortrait(in.pointer.x, in.pointer.y))
        PlayRandomStatusVoice(&m_Voice, m_pEnemy);
    if (m_HelpButton.TakeClicked() || in.IsPressedOrRepeat(INPUT_HIDE_WINDOWS))
        return SetPhase(ENEMY_PHASE_INFO_SHOW);
    // The left key is normally handled by a focused button of the left column. With no first skill
    // there is none to take it, so it is read here.
    if (!m_Buttons[0].skill && in.IsDown(INPUT_LEFT)) return OpenSideMenu();
    return S_OK;
}

// OnDecided stores the id, and the menu opens from here on the next Move rather than inside the
// item notice.
HRESULT CTWork_EnemyStatus::PhaseDecided(DWORD) {
    if (m_DecidedId == ENEMY_ID_SIDE_TAB) return OpenSideMenu();
    return SetPhase(ENEMY_PHASE_RESTORE);
}

// Disables the buttons and the tab so they can't be used beneath the menu, and restarts the clock
// that PhaseMenuOpen counts.
HRESULT CTWork_EnemyStatus::OpenSideMenu() {
    InrEnableSkillButtons(false);
    if (CItem* tab = m_Buttons[ENEMY_ID_SIDE_TAB].item) tab->Enable(false);
    m_MenuClock = 0;
    return SetPhase(ENEMY_PHASE_MENU_OPEN);
}

// Turns the tab and darkens the screen over kMenuMs; the menu opens only at the end. At 40 ms the
// angle is 54 and m_Percent is 40.
HRESULT CTWork_EnemyStatus::PhaseMenuOpen(DWORD ms) {
    m_MenuClock += ms;
    m_Dim = true;
    if (m_MenuClock < kMenuMs) {
        m_TabAngle = 90 - static_cast<LONG>(90 * m_MenuClock / kMenuMs);
        m_Percent = m_MenuClock;
        return S_OK;
    }
    m_TabAngle = 0;
    m_Percent = 100;
    m_SideMenu.Open();
    if (m_SideMenu.IsClosed()) Log(SRC_LOC, LOG_ERROR, u"error : enemy status side menu : hr=0x%08x", E_FAIL);
    InrSetGuide(kGuideMenu);
    return SetPhase(ENEMY_PHASE_MENU_WAIT);
}

// Only notes that an answer has come. PhaseMenuClose reads it again once the tab has turned back.
HRESULT CTWork_EnemyStatus::PhaseMenuWait(DWORD) {
    if (m_SideMenu.GetResult() == DECK_MENU_PENDING) return S_OK;
    m_MenuClock = 0;
    return SetPhase(ENEMY_PHASE_MENU_CLOSE);
}

// The opening in reverse: at 40 ms the angle is 36 and m_Percent is 60. The chosen entry takes
// effect only when this is over.
HRESULT CTWork_EnemyStatus::PhaseMenuClose(DWORD ms) {
    m_MenuClock += ms;
    if (m_MenuClock < kMenuMs) {
        m_TabAngle = static_cast<LONG>(90 * m_MenuClock / kMenuMs);
        m_Percent = 100 - m_MenuClock;
        return S_OK;
    }
    // Sets the exact end values, since the last step usually overshoots: 116 ms would give an
    // angle of 104 and a percentage below 0.
    m_TabAngle = 90;
    m_Percent = 0;
    if (CItem* tab = m_Buttons[ENEMY_ID_SIDE_TAB].item) tab->Enable(true);
    m_DecidedId = 0;
    m_Dim = false;
    m_PointerFlag = m_SideMenu.GetMouse();
    // The menu answers its entry's id + 2: each label leads to its own screen.
    switch (m_SideMenu.GetResult()) {
        case 2 + 2:
            m_Result = STATUS_CODE_SKILL;
            return SetPhase(ENEMY_PHASE_FADE_OUT_START);
        case 0 + 2:
            m_Result = STATUS_CODE_CHARA;
            return SetPhase(ENEMY_PHASE_FADE_OUT_START);
        case 1 + 2:
            m_Result = STATUS_CODE_DECK_LAST;
            return SetPhase(ENEMY_PHASE_FADE_OUT_START);
        // Stays in this screen. PhaseInfoShow darkens it again at once, although the lines above
        // have just cleared the dimming.
        case 3 + 2:
            return SetPhase(ENEMY_PHASE_INFO_SHOW);
        // An answer that matches no entry goes back to input.
        default:
            return SetPhase(ENEMY_PHASE_RESTORE);
    }
}

HRESULT CTWork_EnemyStatus::PhaseFadeOutStart(DWORD) {
    // The clock still holds the fade-in's end value; without this reset the fade-out would finish
    // on its first step.
    m_FadeClock = 0;
    m_Alpha = 1.0f;
    return SetPhase(ENEMY_PHASE_FADE_OUT);
}

// Mirrors PhaseFadeIn, then hands back the pointer mode before m_Result tells the parent which
// screen comes next. Unlike PhaseClose it does not go on to PhaseEnd.
HRESULT CTWork_EnemyStatus::PhaseFadeOut(DWORD ms) {
    m_FadeClock += ms;
    const bool done = m_FadeMs == 0 || m_FadeClock >= m_FadeMs;
    m_Alpha = done ? 0.0f : 1.0f - static_cast<float>(m_FadeClock) / static_cast<float>(m_FadeMs);
    if (!done) return S_OK;
    *m_pPointerMode = m_PointerFlag;
    InrTellFrame(m_Result);
    m_Voice.Stop();
    return SetPhase(ENEMY_PHASE_IDLE);
}

// Goes on even when the picture can't be loaded: it stays hidden, the screen is dimmed all the
// same, and the user leaves as usual. The dimming jumps to full without the menu's ramp.
HRESULT CTWork_EnemyStatus::PhaseInfoShow(DWORD) {
    const HRESULT hr = m_InfoView.Load(ENEMY_INFO_PICTURE);
    if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : enemy status information picture : hr=0x%08x", hr);
    m_InfoView.SetShown(SUCCEEDED(hr));
    m_Percent = 100;
    m_Dim = true;
    InrEnableSkillButtons(false);
    m_HelpButton.SetEnabled(false);
    return SetPhase(ENEMY_PHASE_INFO);
}

// Keys close the picture when pressed, mouse buttons when released.
HRESULT CTWork_EnemyStatus::PhaseInfo(DWORD) {
    const STaskFrameInput& in = GetFrameInput();
    const bool click = in.IsReleased(INPUT_LEFT_CLICK | INPUT_RIGHT_CLICK);
    if (!(in.IsPressed(INPUT_DECIDE | INPUT_CANCEL) || click || in.IsPressedOrRepeat(INPUT_HIDE_WINDOWS)))
        return S_OK;
    m_InfoView.SetShown(false);
    m_InfoView.Release();
    m_Percent = 0;
    m_Dim = false;
    // Keys leave the flag as it was, so only a click can change the input mode here.
    if (click) m_PointerFlag = 1;
    m_HelpButton.SetEnabled(true);
    PlaySystemSe(SYSTEM_SE_CLOSE);
    return SetPhase(ENEMY_PHASE_RESTORE);
}

// ---- item notifications

void CTWork_EnemyStatus::OnDecided(CItem* item, BYTE pointer) {
    // A decision on a skill button ends here, before m_Decided is set, so input simply continues.
    if (item->GetDesc().id != ENEMY_ID_SIDE_TAB) return;
    m_Blink.SetPhase(0.0f);
    PlaySystemSe(SYSTEM_SE_DECIDE);
    m_pDecidedItem = item;
    m_PointerFlag = pointer;
    m_DecidedId = ENEMY_ID_SIDE_TAB;
    // Set before the root is disabled: from here ItemProc ignores focus and press notices, so the
    // tab keeps its lit state until PhaseRestore.
    m_Decided = true;
    m_pRoot->Enable(false);
    SetPhase(ENEMY_PHASE_DECIDED);
}

// Handles messages of the root item, mostly notices from its children. Apart from the left key
// that opens the tab, everything also goes on to the default handling.
int CTWork_EnemyStatus::ItemProc(CItem* item, DWORD message, void* parameter) {
    // While the menu is closed, focus offered to the root is directed to the first button,
    // provided it has a skill.
    if (message == GsUIF::UIF_MSG_FOCUS_OFFER && parameter && m_SideMenu.IsClosed() && m_Buttons[0].skill) {
        static_cast<GsUIF::SUIFFocusOffer*>(parameter)->target = m_Buttons[0].item;
        return GsUIF::DefaultItemProc(item, message, parameter, this);
    }
    if (message != GsUIF::UIF_MSG_NOTIFY || !parameter) return GsUIF::DefaultItemProc(item, message, parameter, this);
    const auto* notify = static_cast<const SUIFNotify*>(parameter);
    // Only direct children are taken, because only their ids are meant as indices into m_Buttons;
    // the bound on the id is tested next.
    if (!notify->sender || notify->sender->GetParent() != item) return GsUIF::DefaultItemProc(item, message, parameter, this);
    const WORD id = notify->sender->GetDesc().id;
    if (id >= ENEMY_ITEMS) return GsUIF::DefaultItemProc(item, message, parameter, this);
    SEnemySkillButton& b = m_Buttons[id];
    switch (notify->code) {
        case GsUIF::UIF_NOTIFY_FOCUS_POINTER:
        case GsUIF::UIF_NOTIFY_FOCUS_KEY:
            if (m_Decided) break;
            b.state = 1;
            m_Focused = id;
            m_Blink.SetPhase(0.5f);
            PlaySystemSe(SYSTEM_SE_FOCUS);
            break;
        case GsUIF::UIF_NOTIFY_PRESSED:
            if (m_Decided) break;
            // The blink restarts only if the button was not already focused, so pressing a focused
            // one does not make it jump.
            if (b.state != 1) m_Blink.SetPhase(0.0f);
            b.state = 2;
            break;
        case GsUIF::UIF_NOTIFY_LEFT_PRESSED:
            if (m_Decided) break;
            b.state = 1;
            m_Blink.SetPhase(0.0f);
            break;
        case GsUIF::UIF_NOTIFY_FOCUS_LOST:
            if (m_Decided) break;
            b.state = 0;
            m_Focused = -1;
            break;
        case GsUIF::UIF_NOTIFY_INPUT: {
            // Only the left column, buttons 0, 2 and 4, leads to the tab.
            if (m_Decided || (id != 0 && id != 2 && id != 4)) break;
            const auto* input = static_cast<const GsUIF::SUIFInputNotify*>(parameter);
            if (!(input->input.pressedOrRepeat & INPUT_LEFT)) break;
            CItem* tab = m_Buttons[ENEMY_ID_SIDE_TAB].item;
            if (!tab) break;
            // The highlight is moved from the button to the tab by hand, since no focus change
            // does it here. The 0 given to OnDecided marks key input, and returning 1 skips the
            // default handling.
            b.state = 0;
            m_Buttons[ENEMY_ID_SIDE_TAB].state = 1;
            m_Focused = ENEMY_ID_SIDE_TAB;
            OnDecided(tab, 0);
            return 1;
        }
        case GsUIF::UIF_NOTIFY_CLICKED:
        case GsUIF::UIF_NOTIFY_DECIDE:
            if (m_Decided) break;
            b.state = 1;
            // A click passes 1 for the mouse, a decision by key passes 0.
            OnDecided(notify->sender, notify->code == GsUIF::UIF_NOTIFY_CLICKED ? 1 : 0);
            break;
        default:
            break;
    }
    return GsUIF::DefaultItemProc(item, message, parameter, this);
}

}  // namespace StatusWindow

// Creates the task under the frame and sets it up at once. A null enemy is not tested here but
// refused by Init.
HRESULT StartEnemyStatusScreen(CTaskInfo** slot, CTaskInfo* frame, CTaskInfo* /*background*/, DWORD openTime,
                               DWORD movePriority, DWORD drawPriority,
                               StatusWindow::CStatusWindowResource* resource, CUserControlGuide* guide,
                               GsUIF::CControl* control, GsUIF::CItem* parentItem, WORD itemId,
                               BYTE* pointerMode, CCharData* enemy, DWORD mode) {
    using StatusWindow::CTWork_EnemyStatus;
    if (!slot || !resource || !guide || !control || !pointerMode)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR,
                     u"error : the enemy status screen without its images, guide or control");
    const SChildTaskDesc desc{.what = u"the enemy status screen",
                              .parent = frame,
                              .movePriority = movePriority,
                              .drawPriority = drawPriority,
                              .move = StatusWindow::StatusScreenMove<CTWork_EnemyStatus>,
                              .draw = StatusWindow::StatusScreenDraw<CTWork_EnemyStatus>};
    // Tells a failure of the set-up, whose own code is returned, from a failure before it ran,
    // which is returned as E_OUTOFMEMORY.
    bool prepared = false;
    const HRESULT hr = CreateChildTask<CTWork_EnemyStatus>(
        SRC_LOC, slot, desc, nullptr, [&](CTaskInfo* task, CTWork_EnemyStatus* work) {
            prepared = true;
            const CTWork_EnemyStatus::SInit init{task, frame, openTime, movePriority, drawPriority,
                                                 resource, guide, pointerMode, enemy, mode};
            HRESULT step = work->Init(init);
            if (SUCCEEDED(step)) step = work->Setup(control, parentItem, itemId);
            return step;
        });
    // Without a task or work the set-up never ran.
    return FAILED(hr) && !prepared ? E_OUTOFMEMORY : hr;
}
