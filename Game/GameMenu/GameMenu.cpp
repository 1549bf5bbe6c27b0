/*
 * Runs the in-game menu as two tasks. The entry task loads the shared menu images, starts the
 * backdrop copy and the root task, and waits for the root to end. The root walks a table of
 * phases, one call per move, through the opening, the new-skill notice, the main menu, the status
 * window and the fade-out. Notices travel upward: from the main menu and the status window to the
 * root, and from the root to the entry, which writes the caller's result. A final choice must set
 * the root's result phase before the entry is told.
 */
#include "Game/GameMenu/GameMenu.h"

#include <algorithm>
#include <new>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SaveControl/LocalSaveSlot.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/SaveRecord/PlayTime.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/Utilitys/WindowUtility.h"
#include "Common/WindowControl/ControlGuide.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/GameMenu/MainMenu.h"
#include "Game/GameMenu/MenuBg.h"
#include "Game/GameMenu/MenuTask.h"
#include "Game/GameMenu/NewSkillNotify.h"
#include "Game/StatusWindow/StatusWindow.h"
#include "Game/datachar/CharData.h"
#include "Game/datachar/DataRecords.h"
#include "Game/datachar/StdPartyInfo.h"
#include "Lib/app/ExitError.h"
#include "Platform/win/WinModule.h"

using namespace GameMenu;
using GsUIF::CItem;

namespace {

// Finish returns this when the root is to be ended outside its result phase.
constexpr HRESULT E_NOT_IN_PHASE = MakeHr(0x8000000A);

// The play time and version: label, digit sets and separators in the menu image.
constexpr RECT kTimeLabel{803, 272, 913, 295};
constexpr INT kTimeLabelX = 5, kTimeLabelY = 556;
// The End values are right edges. Numbers are aligned to them, so a longer hour count grows to the
// left, while the colon at 176 stays just behind the hours' end at 174.
constexpr INT kTimeY = 560, kHoursEnd = 174, kMinutesEnd = 205, kSecondsEnd = 236;
constexpr RECT kColon{953, 313, 959, 328};
constexpr INT kColonX[2] = {176, 207};
constexpr RECT kVersionLabel{803, 296, 937, 312};
constexpr INT kVersionLabelX = 5, kVersionLabelY = 579;
constexpr INT kVersionY = 580;
constexpr INT kVersionEnds[4] = {124, 137, 150, 163};
constexpr RECT kDot{933, 330, 938, 343};
constexpr INT kDotX[3] = {125, 138, 151};

constexpr SMenuDigitSet kTimeDigits = MakeMenuDigits(803, 313, 15, 15, 13);
constexpr SMenuDigitSet kVersionDigits = MakeMenuDigits(803, 330, 13, 12, 11);

// The entry task starts the root through this pointer, so another starter can be put in its place;
// passing null to SetGameMenuRootStarter brings this default back.
GameMenuRootStarter g_RootStarter = StartGameMenuRoot;

// Tests the state flag and not just the pointer, because a slot can still hold a child that has
// already ended. An empty slot counts as not alive.
bool InrAlive(const CTaskInfo* task) {
    return task && (task->GetStateFlags() & TASK_ALIVE);
}

// The root item swallows its children's notifications: the screens under it read their own.
int RootItemProc(CItem* item, DWORD message, void* parameter, void* user) {
    if (message == GsUIF::UIF_MSG_NOTIFY) return 0;
    return GsUIF::DefaultItemProc(item, message, parameter, user);
}


}  // namespace

void SendMenuNotice(CTaskInfo* from, DWORD code, DWORD value, const WCHAR* name, const void* pointer) {
    CTaskInfo* parent = from ? from->GetParent() : nullptr;
    if (!parent) return;
    // The notice lives on this stack frame, so the receiver must copy what it wants to keep before
    // SendMessage returns.
    SGameMenuNotice notice{{from, code, value}, name, pointer};
    parent->SendMessage(TASKMSG_RESULT, reinterpret_cast<DWORD_PTR>(&notice));
}

// ---- the entry task

CTWrok_GameMenuInter::~CTWrok_GameMenuInter() {
    // The root goes first, because it draws with m_Images, which it was given by address.
    if (m_pRoot) KillTask(m_pRoot);
    m_pRoot = nullptr;
    m_Copy.Release();
    m_Images.Release();
}

HRESULT CTWrok_GameMenuInter::Setup() {
    return m_Copy.Open();
}

HRESULT CTWrok_GameMenuInter::Move(DWORD) {
    switch (m_Phase) {
        case GAME_MENU_INTER_PHASE_START: {
            HRESULT hr = m_Images.Load(true);
            if (SUCCEEDED(hr)) hr = m_Copy.Start(m_pTask);
            if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : game menu backdrop : hr=0x%08x", hr);
            // The request is a local, so the starter must take what it needs before it returns.
            // The images stay the property of this task.
            SGameMenuRootRequest request{m_pTask,    0,       GAME_MENU_ROOT_DRAW_PRIORITY,
                                         &m_pResult->mouseDecision, nullptr, &m_Images,
                                         m_Flags,    &g_UIControl, nullptr, GAME_MENU_ROOT_ITEM_ID,
                                         m_pEnemy};
            hr = g_RootStarter(&m_pRoot, &request);
            if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : game menu root : hr=0x%08x", hr);
            m_Phase = GAME_MENU_INTER_PHASE_WAIT;
            return S_OK;
        }
        case GAME_MENU_INTER_PHASE_WAIT:
            // The root ends either after its fade-out or through Finish after a choice. In the
            // first case the result still has the closed code that StartGameMenu put there.
            if (!InrAlive(m_pRoot)) {
                Log(SRC_LOC, LOG_REPORT, u"game menu : closed (result %u)", m_pResult->code);
                m_Phase = GAME_MENU_INTER_PHASE_NONE;
                EndTaskKeepSlot(m_pTask);
            }
            return S_OK;
        default:
            return S_OK;
    }
}

int CTWrok_GameMenuInter::OnMessage(const SGameMenuNotice* notice) {
    // Notices are accepted from this task's own root and from no other sender.
    if (!m_pRoot || notice->head.task != m_pRoot) return 0;
    HRESULT hr = S_OK;
    switch (notice->head.code) {
        case GAME_MENU_LOAD:
        case GAME_MENU_SCENE_SELECTION:
        case GAME_MENU_TITLE:
        case GAME_MENU_JUMP:
            m_pResult->code = notice->head.code;
            // A jump passes the address of the name and not its text, so the text must live until
            // the caller has read the result. A load passes the number from the notice, the other
            // two codes 0.
            m_pResult->value = notice->head.code == GAME_MENU_JUMP ? reinterpret_cast<DWORD_PTR>(notice->name)
                               : notice->head.code == GAME_MENU_LOAD ? notice->head.value
                                                                      : 0;
            if (notice->head.code == GAME_MENU_JUMP) m_pResult->pointer = notice->pointer;
            // This runs inside the root's own notice. Finish accepts it because the root has moved
            // to its result phase before sending.
            hr = EndGameMenuRoot(m_pRoot, 1);
            HideTask(m_Copy.m_pBgTask);
            break;
        case MENU_NOTICE_BACKDROP_RELEASE:
            // The copy is released first and its task hidden afterwards, so after a failure the
            // task's visibility is unchanged. The restore below keeps the same order with
            // ShowTask.
            if (m_Copy.m_pCopy) hr = m_Copy.m_pCopy->RequestTempRelease();
            if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : backdrop release : hr=0x%08x", hr);
            HideTask(m_Copy.m_pBgTask);
            break;
        case MENU_NOTICE_RESTORE_BACKDROP:
            if (m_Copy.m_pCopy) hr = m_Copy.m_pCopy->RestoreTempRelease();
            if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : backdrop restore : hr=0x%08x", hr);
            ShowTask(m_Copy.m_pBgTask);
            break;
        case MENU_NOTICE_HIDE_BACKDROP:
            HideTask(m_Copy.m_pBgTask);
            break;
        default:
            break;
    }
    return FAILED(hr) ? hr : 0;
}

HRESULT StartGameMenu(CTaskInfo** slot, CTaskInfo* caller, const SGameMenuRequest* request) {
    // The result is required because the task keeps a pointer to it and writes there when a choice
    // arrives; it must outlive the menu.
    if (!request || !request->result) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"game menu : no request");
    if (GetPendingSceneRoot()) return E_TASK_PENDING_ROOT;
    SChildTaskDesc desc;
    desc.what = u"game menu";
    desc.move = MenuMoveFunc<CTWrok_GameMenuInter>;
    desc.join = ETaskJoin::NextScene;
    // A capture needs both flags. When it is taken here, the capture bit is removed from the flags
    // for the root, since StartGameMenuRoot makes the same test and would capture a second time.
    const DWORD both = GAME_MENU_CAPTURE | GAME_MENU_CAN_SAVE;
    const bool capture = (request->flags & both) == both;
    HRESULT hr = CreateChildTask<CTWrok_GameMenuInter>(
        SRC_LOC, slot, desc, nullptr, [caller, request, capture](CTaskInfo* task, CTWrok_GameMenuInter* work) {
            task->SetMessageFunc(MenuMessageFunc<CTWrok_GameMenuInter, SGameMenuNotice>);
            work->m_pTask = task;
            work->m_pCaller = caller;
            work->m_Phase = GAME_MENU_INTER_PHASE_START;
            work->m_pResult = request->result;
            // The capture is taken once per opening, here.
            work->m_Flags = capture ? request->flags & ~GAME_MENU_CAPTURE : request->flags;
            work->m_pEnemy = request->enemy;
            return work->Setup();
        });
    if (FAILED(hr)) return hr == E_FAIL ? E_OUTOFMEMORY : hr;
    // Closed is the starting value: a menu that is left without a choice sends no code that would
    // replace it.
    request->result->code = GAME_MENU_CLOSED;
    request->result->value = 0;
    RequestZeroFrameDelta();
    if (capture) {
        // A failed capture is logged, and the menu opens all the same.
        hr = CaptureScreenForSave();
        if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"game menu : capture : hr=0x%08x", hr);
    }
    PlaySystemSe(SYSTEM_SE_DECIDE);
    Log(SRC_LOC, LOG_REPORT, u"game menu : opened (flags 0x%08x)", request->flags);
    return S_OK;
}

// ---- the root task

const CTWork_GameMenu::PhaseFunc CTWork_GameMenu::kPhases[GAME_MENU_PHASES] = {
    &CTWork_GameMenu::PhaseNone,        &CTWork_GameMenu::PhaseShow,        &CTWork_GameMenu::PhaseShown,
    &CTWork_GameMenu::PhaseImages,      &CTWork_GameMenu::PhaseBackground,  &CTWork_GameMenu::PhaseFadeIn,
    &CTWork_GameMenu::PhaseBgReady,     &CTWork_GameMenu::PhaseClose,       &CTWork_GameMenu::PhaseFadeOut,
    &CTWork_GameMenu::PhaseNotice,      &CTWork_GameMenu::PhaseNoticeWait,  &CTWork_GameMenu::PhaseMainMenu,
    &CTWork_GameMenu::PhaseEnable,      &CTWork_GameMenu::PhaseNone,        &CTWork_GameMenu::PhaseNone,
    &CTWork_GameMenu::PhaseStatus,      &CTWork_GameMenu::PhaseStatusOpened, &CTWork_GameMenu::PhaseStatusRuns,
    &CTWork_GameMenu::PhaseStatusClosed, &CTWork_GameMenu::PhaseNone,
};

// The children are killed first, since they were given addresses of members here, such as the
// status images, and the root item as parent. The item and the images go after them. Images lent
// by the entry task are left alone; m_OwnImages is used when none were lent.
CTWork_GameMenu::~CTWork_GameMenu() {
    for (CTaskInfo* child : {m_pNotice, m_pBackground, m_pMainMenu, m_pStatus})
        if (child) KillTask(child);
    m_pNotice = m_pBackground = m_pMainMenu = m_pStatus = nullptr;
    m_Sprite.Release();
    if (m_pRootItem && m_pControl) m_pControl->DeleteItem(m_pRootItem);
    m_pRootItem = nullptr;
    m_OwnImages.Release();
    m_StatusImages.Release();
}

HRESULT CTWork_GameMenu::Setup(CTaskInfo* task, const SGameMenuRootRequest* request) {
    m_pTask = task;
    // The party is compacted before any slot is read: the portraits, the name plates and the
    // status window all go by slot index later.
    g_StdPartyInfo.Compact();
    task->SetMoveFunc(MenuMoveFunc<CTWork_GameMenu>, nullptr);
    task->SetDrawFunc(MenuDrawFunc<CTWork_GameMenu>, nullptr);
    task->SetMessageFunc(MenuMessageFunc<CTWork_GameMenu, SGameMenuNotice>);
    // The task stays hidden until PhaseShow.
    HideTask(task);
    m_Flags = request->flags;
    // The value is copied, and the child screens get the address of this copy, so what they write
    // does not reach the caller's result.
    m_MouseDecision = request->mouseDecision ? *request->mouseDecision : 0;
    m_OverlayAlpha = 0;
    m_Chosen = GAME_MENU_NO_MEMBER;
    m_Remembered = GAME_MENU_NO_SCREEN;
    m_OverlayHidden = false;
    m_pEnemy = request->enemy;
    m_pControl = request->control;
    // The executable's own version resource, as the window's title shows it.
    WCHAR module[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    // GetModuleFileNameW returns 0 on failure and the full buffer size when the path was cut off,
    // so both ends of the range count as an error. The version is then shown as 0.0.0.0.
    m_Version = length > 0 && length < MAX_PATH ? GetExeFileVersion(module) : EXE_FILE_VERSION_ERROR;
    if (m_Version == EXE_FILE_VERSION_ERROR) {
        Log(SRC_LOC, LOG_ERROR, u"game menu : no file version of \"%s\"", module);
        m_Version = 0;
    }
    HRESULT hr = S_OK;
    // The entry task lends its images, already loading. A root started without any loads its own
    // set, and m_pImages hides the difference from the phases.
    if (request->images) {
        m_pImages = request->images;
    } else {
        m_pImages = &m_OwnImages;
        hr = m_OwnImages.Load(true);
        if (FAILED(hr)) return hr;
    }
    // One index per party slot and one for the enemy. A slot with no member, or a member without a
    // define record, keeps index 0.
    DWORD portraits[StatusWindow::STATUS_PORTRAITS] = {};
    for (DWORD i = 0; i < PARTY_SLOTS; ++i) {
        const CCharData* member = g_StdPartyInfo.GetMember(i);
        if (!member || !member->GetDefine()) continue;
        hr = FindCharaImageIndex(member->GetDefine()->PortraitName(), &portraits[i]);
        if (FAILED(hr)) return hr;
    }
    // The enemy's portrait is looked up just for a battle preparation, the same condition under
    // which OpenStatusWindow shows the enemy.
    if ((m_Flags & GAME_MENU_BATTLE_PREPARE) && m_pEnemy && m_pEnemy->GetDefine()) {
        hr = FindCharaImageIndex(m_pEnemy->GetDefine()->PortraitName(), &portraits[StatusWindow::STATUS_PORTRAIT_ENEMY]);
        if (FAILED(hr)) return hr;
    }
    hr = m_StatusImages.StartLoad(portraits, true);
    if (FAILED(hr)) return hr;
    hr = m_Sprite.Create(GAME_MENU_SPRITE_QUADS);
    if (FAILED(hr)) return hr;
    if (!m_pControl) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : game menu without a control");
    GsUIF::SUIFItemDesc root{};
    root.id = request->itemId;
    root.width = 800;
    root.height = 600;
    root.linkUp = root.linkLeft = GsUIF::UIF_LINK_PREVIOUS;
    root.linkDown = root.linkRight = GsUIF::UIF_LINK_NEXT;
    hr = m_pControl->CreateItem(&m_pRootItem, request->parentItem, u"Item", &root, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : game menu root item : hr=0x%08x", hr);
    m_pRootItem->SetProcedure(RootItemProc);
    // The root item, parent of the screens' items, is off during the whole opening; PhaseEnable
    // turns it on once the main menu exists.
    m_pRootItem->Enable(false);
    m_Phase = GAME_MENU_PHASE_SHOW;
    return S_OK;
}

// Adds the frame's time to m_Timer and stops it at GAME_MENU_WAIT_MS, which keeps the fades within
// 0 to 255. A skippable wait is over at once when interface animation is off or an interrupting
// input comes. Once full, it goes on returning true until a phase sets m_Timer to 0.
bool CTWork_GameMenu::InrWait(DWORD ms, bool skippable) {
    m_Timer = std::min<DWORD>(m_Timer + ms, GAME_MENU_WAIT_MS);
    if (skippable && (!g_SystemInf.IsInterfaceAnimation() || IsInterruptInput())) m_Timer = GAME_MENU_WAIT_MS;
    return m_Timer >= GAME_MENU_WAIT_MS;
}

void CTWork_GameMenu::InrTellEntry(DWORD code, DWORD value, const WCHAR* name, const void* pointer) {
    SendMenuNotice(m_pTask, code, value, name, pointer);
}

HRESULT CTWork_GameMenu::Move(DWORD ms) {
    // m_Phase is the index into kPhases, so the range is checked before the call.
    if (m_Phase >= GAME_MENU_PHASES) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : game menu phase %u", m_Phase);
    // Kept because the phase method may change m_Phase before it fails, and the log should name
    // the phase that ran.
    const DWORD phase = m_Phase;
    // The status images load from the opening on, but the notice and the status window wait for
    // them only while they run: otherwise the root collects the jobs, so that none is left
    // finished and unanswered (shutdown drops every job record before the tasks go).
    if (!InrAlive(m_pNotice) && !InrAlive(m_pStatus)) {
        const HRESULT loaded = m_StatusImages.PollLoad();
        if (FAILED(loaded))
            return LogHr(loaded, SRC_LOC, LOG_ERROR, u"error : game menu status images : hr=0x%08x", loaded);
    }
    const HRESULT hr = (this->*kPhases[phase])(ms);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : game menu phase %u : hr=0x%08x", phase, hr);
    return S_OK;
}

// Fills the places in kPhases that have no work per move. A root resting here changes its phase
// from outside, as OnMessage does when the main menu reports a choice.
HRESULT CTWork_GameMenu::PhaseNone(DWORD) {
    return S_OK;
}

// The new skills are collected before the root appears, so PhaseBgReady can already choose between
// the notice and the main menu.
HRESULT CTWork_GameMenu::PhaseShow(DWORD) {
    HRESULT hr = CollectNewSkills();
    if (FAILED(hr)) return hr;
    m_Timer = 0;
    ShowTask(m_pTask);
    m_Phase = GAME_MENU_PHASE_SHOWN;
    return S_OK;
}

// Lets one move pass between showing the task and waiting for the images.
HRESULT CTWork_GameMenu::PhaseShown(DWORD) {
    m_Phase = GAME_MENU_PHASE_IMAGES;
    return S_OK;
}

// Needs loaded images. Each member's name plate and face are drawn at its slot's place, empty
// slots are skipped, and the video texture is made last so that it contains them.
HRESULT CTWork_GameMenu::InrPasteParty() {
    for (DWORD i = 0; i < PARTY_SLOTS; ++i) {
        CCharData* member = g_StdPartyInfo.GetMember(i);
        if (!member) continue;
        HRESULT hr = m_pImages->DrawNamePlate(i, member->GetDisplayName2(), false);
        if (SUCCEEDED(hr))
            hr = m_pImages->DrawFace(i, member->GetDefine() ? member->GetDefine()->PortraitName() : nullptr, false);
        if (FAILED(hr)) return hr;
    }
    return m_pImages->CreateVideoTexture();
}

HRESULT CTWork_GameMenu::PhaseImages(DWORD ms) {
    // The wait and the load must both be over. A full timer stays full, so later moves pass this
    // line and go on polling.
    if (!InrWait(ms, true)) return S_OK;
    const HRESULT hr = m_pImages->PollLoad();
    if (FAILED(hr)) return hr;
    // S_FALSE means still loading. It is a success code, so the FAILED test above lets it through
    // and it needs a test of its own.
    if (hr == S_FALSE) return S_OK;
    const HRESULT pasted = InrPasteParty();
    if (FAILED(pasted)) return pasted;
    m_Phase = GAME_MENU_PHASE_BACKGROUND;
    return S_OK;
}

HRESULT CTWork_GameMenu::PhaseBackground(DWORD) {
    m_OverlayAlpha = 0;
    m_Timer = 0;
    // From here Draw shows the overlay, whose texture PhaseImages has just made; its alpha starts
    // at 0.
    m_OverlayShown = true;
    // The children's draw priorities are set around the root's: the background one below it, the
    // main menu one above, the notice and the status window ten above. The root's own must not be
    // 0, or the subtraction would wrap.
    const DWORD draw = m_pTask->GetDrPrio();
    const HRESULT hr = StartMenuBg(&m_pBackground, m_pTask, 0, draw - 1, 0);
    if (FAILED(hr)) return hr;
    m_Phase = GAME_MENU_PHASE_FADE_IN;
    return S_OK;
}

HRESULT CTWork_GameMenu::PhaseFadeIn(DWORD ms) {
    const bool done = InrWait(ms, true);
    // Multiplied before the division, because m_Timer / GAME_MENU_WAIT_MS alone would be 0 until
    // the very end. Half the wait gives 127.
    m_OverlayAlpha = static_cast<WORD>(255 * m_Timer / GAME_MENU_WAIT_MS);
    if (done) m_Phase = GAME_MENU_PHASE_BG_READY;
    return S_OK;
}

HRESULT CTWork_GameMenu::PhaseBgReady(DWORD) {
    // The phase holds until the background is ready, and then the notice comes first if there are
    // new skills to report.
    if (IsMenuBgReady(m_pBackground))
        m_Phase = m_NewSkills.empty() ? GAME_MENU_PHASE_MAIN_MENU : GAME_MENU_PHASE_NOTICE;
    return S_OK;
}

// Entered when the main menu reports that it was closed. The timer is set to 0 for the fade-out,
// input is switched off, and a battle preparation has the entry hide its backdrop now rather than
// after the fade.
HRESULT CTWork_GameMenu::PhaseClose(DWORD) {
    m_Timer = 0;
    if (m_pRootItem) m_pRootItem->Enable(false);
    if (m_Flags & GAME_MENU_BATTLE_PREPARE) InrTellEntry(MENU_NOTICE_HIDE_BACKDROP, 0);
    const HRESULT hr = CloseMenuBg(m_pBackground);
    if (FAILED(hr)) return hr;
    m_Phase = GAME_MENU_PHASE_FADE_OUT;
    return S_OK;
}

HRESULT CTWork_GameMenu::PhaseFadeOut(DWORD ms) {
    const bool done = InrWait(ms, true);
    // The same ramp downwards: 255 at the start, 128 at half the wait, 0 at the end.
    m_OverlayAlpha = static_cast<WORD>(255 - 255 * m_Timer / GAME_MENU_WAIT_MS);
    // The root may not end before its children have ended, even when the fade is over; the alpha
    // stays at 0 meanwhile.
    if (!done || InrAlive(m_pMainMenu) || InrAlive(m_pStatus) || InrAlive(m_pBackground)) return S_OK;
    m_Phase = GAME_MENU_PHASE_NONE;
    EndTaskKeepSlot(m_pTask);
    return S_OK;
}

// Runs twice when there are new skills. The first pass starts the notice and empties the list;
// PhaseNoticeWait comes back here when the notice has ended, and the empty list leads on to the
// main menu.
HRESULT CTWork_GameMenu::PhaseNotice(DWORD) {
    if (m_NewSkills.empty()) {
        m_Phase = GAME_MENU_PHASE_MAIN_MENU;
        return S_OK;
    }
    const HRESULT hr = StartNewSkillNotify(&m_pNotice, m_pTask, 0, m_pTask->GetDrPrio() + 10, &m_MouseDecision,
                                           &m_StatusImages, &m_NewSkills);
    if (FAILED(hr)) return hr;
    m_NewSkills.clear();
    m_Phase = GAME_MENU_PHASE_NOTICE_WAIT;
    return S_OK;
}

HRESULT CTWork_GameMenu::PhaseNoticeWait(DWORD) {
    if (!InrAlive(m_pNotice)) m_Phase = GAME_MENU_PHASE_NOTICE;
    return S_OK;
}

HRESULT CTWork_GameMenu::PhaseMainMenu(DWORD) {
    // The slot is used again for each new main menu, so the old one must have ended, and the
    // status window too.
    if (InrAlive(m_pMainMenu) || InrAlive(m_pStatus)) return S_OK;
    const HRESULT hr = OpenMainMenu();
    if (FAILED(hr)) return hr;
    m_Phase = GAME_MENU_PHASE_ENABLE;
    return S_OK;
}

// Switches the items on one move after the main menu was created. A new hit test is asked for when
// the last decision came by mouse.
HRESULT CTWork_GameMenu::PhaseEnable(DWORD) {
    if (m_pRootItem) m_pRootItem->Enable(true);
    if (m_MouseDecision && m_pControl) m_pControl->RequestHitTest();
    m_Phase = GAME_MENU_PHASE_MAIN_MENU_RUNS;
    return S_OK;
}

HRESULT CTWork_GameMenu::PhaseStatus(DWORD) {
    // The main menu that reported the choice may still be closing; the status window waits for it.
    if (InrAlive(m_pMainMenu) || InrAlive(m_pStatus)) return S_OK;
    const HRESULT hr = OpenStatusWindow();
    if (FAILED(hr)) return hr;
    // The play time and version are made transparent while the status window is open.
    // PhaseStatusClosed sets them back to 255 without a fade.
    m_OverlayAlpha = 0;
    m_Phase = GAME_MENU_PHASE_STATUS_OPENED;
    return S_OK;
}

HRESULT CTWork_GameMenu::PhaseStatusOpened(DWORD) {
    m_Phase = GAME_MENU_PHASE_STATUS_RUNS;
    return S_OK;
}

HRESULT CTWork_GameMenu::PhaseStatusRuns(DWORD) {
    if (!InrAlive(m_pStatus)) m_Phase = GAME_MENU_PHASE_STATUS_CLOSED;
    return S_OK;
}

HRESULT CTWork_GameMenu::PhaseStatusClosed(DWORD) {
    // Input is off again until PhaseEnable, since the main menu is now built anew.
    if (m_pRootItem) m_pRootItem->Enable(false);
    m_OverlayAlpha = 255;
    m_Phase = GAME_MENU_PHASE_MAIN_MENU;
    return S_OK;
}

// Gathers the skills with the new flag from the members' owned skills, slot by slot, as pairs of
// member and skill pointers. The flag is cleared on the way, so a skill is reported at one opening
// of the menu and not at the next.
HRESULT CTWork_GameMenu::CollectNewSkills() {
    try {
        m_NewSkills.clear();
        for (DWORD i = 0; i < PARTY_SLOTS; ++i) {
            CCharData* member = g_StdPartyInfo.GetMember(i);
            if (!member) continue;
            std::unique_ptr<void*[]> skills;
            CNameMap& owned = member->GetOwnedSkills();
            HRESULT hr = owned.GetValueArray(&skills);
            if (FAILED(hr)) return hr;
            // The array may be unset, for example for a member without skills, so it is tested
            // along with the count.
            for (DWORD n = 0; skills && n < owned.GetCount(); ++n) {
                auto* skill = static_cast<SCharSkill*>(skills[n]);
                if (!skill || !(skill->flags & SKILL_FLAG_NEW)) continue;
                // The entry is added before the flag is cleared: if the list cannot grow, this
                // skill keeps its flag.
                m_NewSkills.push_back({member, skill});
                skill->SetNew(false);
            }
        }
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : new skills");
    }
    if (!m_NewSkills.empty()) Log(SRC_LOC, LOG_REPORT, u"game menu : %u new skills", static_cast<DWORD>(m_NewSkills.size()));
    return S_OK;
}

// Opens the main menu where the player left the status window. After the skill screen with member
// 2, it starts in the skill member mode with member 2 preselected; with no remembered screen it
// starts at the commands and the member is dropped.
HRESULT CTWork_GameMenu::OpenMainMenu() {
    DWORD mode = MENU_MODE_COMMANDS;
    switch (m_Remembered) {
        case STATUS_SCREEN_SKILL:
            mode = MENU_MODE_SKILL_MEMBER;
            break;
        case STATUS_SCREEN_CHARA:
            mode = MENU_MODE_STATUS_MEMBER;
            break;
        case STATUS_SCREEN_DECK_PARTY:
            mode = MENU_MODE_DECK;
            break;
        default:
            m_Chosen = GAME_MENU_NO_MEMBER;
            break;
    }
    const DWORD member = m_Chosen == GAME_MENU_NO_MEMBER ? MENU_NO_PRESELECTION : m_Chosen;
    const HRESULT hr = StartMainMenu(&m_pMainMenu, m_pTask, 0, m_pTask->GetDrPrio() + 1, m_pImages,
                                     &g_UserControlGuide, m_pControl, m_pRootItem, 0, &m_MouseDecision, m_Flags,
                                     member, mode);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : main menu : hr=0x%08x", hr);
    // Both memories are used up by one opening, so the next one starts at the commands unless a
    // status window sets them again.
    m_Chosen = GAME_MENU_NO_MEMBER;
    m_Remembered = GAME_MENU_NO_SCREEN;
    return S_OK;
}

HRESULT CTWork_GameMenu::OpenStatusWindow() {
    SStatusWindowRequest request;
    request.parent = m_pTask;
    request.movePriority = 0;
    request.drawPriority = m_pTask->GetDrPrio() + 10;
    request.resource = &m_StatusImages;
    // firstScreen is a value, but lastScreen and selected below are addresses of m_Remembered and
    // m_Chosen. OpenMainMenu reads both members after the window has ended, so they must not be
    // reset in between.
    request.firstScreen = m_Remembered;
    request.lastScreen = &m_Remembered;
    const bool enemy = (m_Flags & GAME_MENU_BATTLE_PREPARE) && m_pEnemy;
    request.mode = enemy ? STATUS_MODE_MENU_ENEMY : STATUS_MODE_MENU;
    request.enemy = enemy ? m_pEnemy : nullptr;
    for (DWORD i = 0; i < PARTY_SLOTS; ++i)
        request.members[i] = g_StdPartyInfo.GetMember(i);
    // The window needs a real slot, so no choice becomes slot 0.
    if (m_Chosen == GAME_MENU_NO_MEMBER) m_Chosen = 0;
    request.selected = &m_Chosen;
    request.openTime = GAME_MENU_WAIT_MS;
    request.control = m_pControl;
    request.parentItem = m_pRootItem;
    request.itemId = 0;
    const HRESULT hr = StartStatusWindow(&m_pStatus, &request);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : status window : hr=0x%08x", hr);
    return S_OK;
}

int CTWork_GameMenu::OnMessage(const SGameMenuNotice* notice) {
    const CTaskInfo* from = notice->head.task;
    // The sender decides which set of codes applies. The test for null matters because a child
    // slot that was not filled yet is null too and would match.
    if (from && from == m_pMainMenu) {
        switch (notice->head.code) {
            case MENU_NOTICE_LOAD:
                // Set before the notice goes out: the entry calls Finish from inside it, and
                // Finish refuses any other phase. The three cases below keep the same order.
                m_Phase = GAME_MENU_PHASE_RESULT;
                InrTellEntry(GAME_MENU_LOAD, notice->head.value);
                break;
            case MENU_NOTICE_TITLE:
                m_Phase = GAME_MENU_PHASE_RESULT;
                InrTellEntry(GAME_MENU_TITLE, 0);
                break;
            case MENU_NOTICE_SCENE_SELECT:
                m_Phase = GAME_MENU_PHASE_RESULT;
                InrTellEntry(GAME_MENU_SCENE_SELECTION, 0);
                break;
            case MENU_NOTICE_JUMP:
                m_Phase = GAME_MENU_PHASE_RESULT;
                InrTellEntry(GAME_MENU_JUMP, 0, notice->name, notice->pointer);
                break;
            case MENU_NOTICE_CLOSED:
                m_Phase = GAME_MENU_PHASE_CLOSE;
                break;
            case MENU_NOTICE_SKILL:
            case MENU_NOTICE_STATUS:
            case MENU_NOTICE_DECK: {
                static constexpr DWORD kScreens[3] = {STATUS_SCREEN_SKILL, STATUS_SCREEN_CHARA, STATUS_SCREEN_DECK_PARTY};
                m_Chosen = notice->head.value;
                // The index works because the skill, status and deck codes are consecutive and in
                // the order of kScreens. A new code between them would need a new element here.
                m_Remembered = kScreens[notice->head.code - MENU_NOTICE_SKILL];
                m_Phase = GAME_MENU_PHASE_STATUS;
                break;
            }
            default:
                break;
        }
        return 0;
    }
    if (!from || from != m_pStatus) return 0;
    HRESULT hr = S_OK;
    switch (notice->head.code) {
        case STATUS_CODE_SUSPEND:
        case STATUS_CODE_SUSPEND2:
            // The menu images, the background and the entry's backdrop give up their textures
            // while the status window asks for it. The overlay draws from the menu images, so it
            // has to be hidden as well.
            hr = m_pImages->SuspendTexture();
            if (SUCCEEDED(hr)) hr = ReleaseMenuBgTextures(m_pBackground);
            if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : menu textures release : hr=0x%08x", hr);
            HideTask(m_pBackground);
            m_OverlayHidden = true;
            InrTellEntry(MENU_NOTICE_BACKDROP_RELEASE, 0);
            break;
        case STATUS_CODE_RESUME:
            // The way back takes the steps in the same order, and the textures are there again
            // before anything is shown.
            hr = m_pImages->ResumeTexture();
            if (SUCCEEDED(hr)) hr = RestoreMenuBgTextures(m_pBackground);
            if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : menu textures restore : hr=0x%08x", hr);
            ShowTask(m_pBackground);
            m_OverlayHidden = false;
            InrTellEntry(MENU_NOTICE_RESTORE_BACKDROP, 0);
            break;
        default:
            break;
    }
    return 0;
}

// Ends the root at once, without the fade-out, after a choice that leaves the menu.
HRESULT CTWork_GameMenu::Finish() {
    if (m_Phase != GAME_MENU_PHASE_RESULT)
        return LogHr(E_NOT_IN_PHASE, SRC_LOC, LOG_ERROR, u"error : game menu finish in phase %u", m_Phase);
    EndTaskKeepSlot(m_pTask);
    return S_OK;
}

HRESULT CTWork_GameMenu::Draw() {
    // m_OverlayShown is set once during the opening; m_OverlayHidden follows the suspend and
    // resume notices of the status window.
    if (!m_OverlayShown || m_OverlayHidden) return S_OK;
    return DrawOverlay();
}

HRESULT CTWork_GameMenu::DrawOverlay() {
    // While a load job is still running there is no texture to draw from, and the overlay is
    // skipped without an error.
    CVTexture* texture = m_pImages->GetJobId() == MENU_NO_JOB ? m_pImages->GetVideoTexture(0) : nullptr;
    if (!texture) return S_OK;
    m_Sprite.SetTexture(texture);
    m_Sprite.SetBlendMode(0);
    const WORD alpha = m_OverlayAlpha;
    HRESULT hr = S_OK;
    // Both helpers do nothing once hr holds a failure, so the calls below need no checks and the
    // first error is the one returned.
    const auto add = [&](INT x, INT y, const RECT& source) {
        if (SUCCEEDED(hr)) hr = m_Sprite.AddTransformed(x, y, &source, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0xFFFFFF, alpha);
    };
    const auto number = [&](INT endX, INT y, const SMenuDigitSet& digits, LONGLONG value, UINT minimum) {
        if (SUCCEEDED(hr))
            hr = SpriteAddNumber(&m_Sprite, endX, y, 0xFFFFFF, alpha, digits.parts, SPRITE_NUMBER_ALIGN_RIGHT, value,
                                 minimum);
    };
    // A menu with the scene selection flag shows the version but no play time.
    if (!(m_Flags & GAME_MENU_SCENE_SELECT)) {
        DWORD hours = 0, minutes = 0, seconds = 0;
        SplitTimeMs(g_LocalSaveHeader.playTime, &hours, &minutes, &seconds, nullptr);
        add(kTimeLabelX, kTimeLabelY, kTimeLabel);
        // Hours have at least one digit, minutes and seconds two: 3,725,000 ms is drawn as
        // 1:02:05.
        number(kHoursEnd, kTimeY, kTimeDigits, hours, 1);
        number(kMinutesEnd, kTimeY, kTimeDigits, minutes, 2);
        number(kSecondsEnd, kTimeY, kTimeDigits, seconds, 2);
        for (INT x : kColonX)
            add(x, kTimeY, kColon);
    }
    // The version is four bytes, the highest first: 0x01020304 is drawn as 1.2.3.4.
    const DWORD version = m_Version;
    add(kVersionLabelX, kVersionLabelY, kVersionLabel);
    for (int i = 0; i < 4; ++i)
        number(kVersionEnds[i], kVersionY, kVersionDigits, (version >> (24 - 8 * i)) & 0xFF, 1);
    for (INT x : kDotX)
        add(x, kVersionY, kDot);
    if (FAILED(hr)) return hr;
    hr = m_Sprite.Draw(&g_Graphics, nullptr);
    // A texture released in the meantime costs this frame's overlay but must not end the menu as
    // an error.
    return hr == E_SPRITE_TEXTURE_RELEASED ? S_OK : hr;
}

HRESULT StartGameMenuRoot(CTaskInfo** slot, const SGameMenuRootRequest* request) {
    if (!request) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : game menu root without a request");
    SChildTaskDesc desc;
    desc.what = u"game menu root";
    desc.parent = request->parent;
    desc.movePriority = request->movePriority;
    desc.drawPriority = request->drawPriority;
    const HRESULT hr = CreateChildTask<CTWork_GameMenu>(
        SRC_LOC, slot, desc, nullptr,
        [request](CTaskInfo* task, CTWork_GameMenu* work) { return work->Setup(task, request); });
    if (FAILED(hr)) return hr;
    const DWORD both = GAME_MENU_CAPTURE | GAME_MENU_CAN_SAVE;
    // Applies to a root whose flags still have the capture bit. The entry task removes it after
    // its own capture, so one opening does not capture twice.
    if ((request->flags & both) == both) {
        const HRESULT captured = CaptureScreenForSave();
        if (FAILED(captured)) Log(SRC_LOC, LOG_ERROR, u"game menu : capture : hr=0x%08x", captured);
    }
    return S_OK;
}

void SetGameMenuRootStarter(GameMenuRootStarter starter) {
    g_RootStarter = starter ? starter : StartGameMenuRoot;
}

// With finish 0 the root is killed in whatever phase it is; another value goes through Finish and
// needs the result phase. A null root counts as already ended.
HRESULT EndGameMenuRoot(CTaskInfo* root, DWORD finish) {
    if (!root) return S_OK;
    if (finish == 0) {
        KillTask(root);
        return S_OK;
    }
    auto* work = MenuWorkOf<CTWork_GameMenu>(root);
    // The task passed in may belong to another kind of work, so the cast is checked before Finish
    // is called.
    if (!work) return E_TASK_BAD_CAST;
    return work->Finish();
}
