/*
 * Runs a task that shows one status screen at a time, as a phase machine: Move calls the handler
 * that kPhases holds for m_Phase, and a handler or a screen's message sets the next phase. The
 * plain path is open, start screen, then idle until the screen sends a code that switches, closes
 * or asks for training. Training goes through a fade, a battle, a wait and a return, with the
 * sound state copied away before the battle and put back after it. Screens, battle and frame share
 * one image resource, so its pages must be released and made again in step with these phases.
 */
#include "Game/StatusWindow/StatusWindow.h"

#include <algorithm>

#include "Common/DirectGraphics/VykUtility.h"
#include "Common/EffectControl/Fade.h"
#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/WindowControl/ControlGuide.h"
#include "Game/GameMenu/MenuBg.h"
#include "Game/StatusWindow/CharaStatus.h"
#include "Game/StatusWindow/DeckSelect.h"
#include "Game/StatusWindow/EnemyStatus.h"
#include "Game/StatusWindow/SkillSelect.h"
#include "Game/battlepart/BattleTask.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/datachar/CharDataManager.h"
#include "Lib/app/ExitError.h"

namespace StatusWindow {

namespace {

// Opening time of a screen reached by a switch; the request's openTime holds until the first
// switch.
constexpr DWORD kSwitchOpenMs = 200;
constexpr DWORD kTrainingFadeMs = 1000;
// Screens draw at the frame's priority plus 1, so a fade at plus 100 lies over them.
constexpr DWORD kTrainingFadeAbove = 100;
constexpr LONG kTrainingKind = 1;
constexpr LONG kTrainingField = 4;
constexpr const WCHAR* kTrainingPreset = u"training";
// Number of values in StatusScreenKind, which run from 0 to 4. Setup refuses a first screen at or
// above it, so a new kind needs this raised as well as a case in StartGameScreen.
constexpr DWORD kScreenKinds = 5;

// Null means StartGameScreen; InrStartScreen looks here at every start.
StatusScreenStarter g_ScreenStarter = nullptr;

// Null for an absent character and for one without a definition alike; FindCharaImageIndex answers
// a null name with E_FAIL.
const WCHAR* PortraitNameOf(const CCharData* character) {
    const SCharDefineData* define = character ? character->GetDefine() : nullptr;
    return define ? define->PortraitName() : nullptr;
}

// A member's or the enemy's portrait index; 0 for an absent one.
HRESULT PortraitIndexOf(const CCharData* character, DWORD* index) {
    *index = 0;
    // A character that is present must have an image: without a definition the name is null, the
    // lookup fails, and Setup fails with it.
    return character ? FindCharaImageIndex(PortraitNameOf(character), index) : S_OK;
}

HRESULT StartGameScreen(DWORD kind, const SStatusScreenStart& s) {
    switch (kind) {
        case STATUS_SCREEN_SKILL:
            return StartSkillSelectScreen(s.slot, s.frame, s.background, s.openTime, s.movePriority,
                                          s.drawPriority, s.resource, s.guide, s.control, s.parentItem,
                                          s.itemId, s.pointerMode, s.members, s.selected, s.mode,
                                          s.requestedCell);
        case STATUS_SCREEN_CHARA:
            return StartCharaStatus(s.slot, s.frame, s.background, s.openTime, s.movePriority, s.drawPriority,
                                    s.resource, s.guide, s.control, s.parentItem, s.itemId, s.pointerMode,
                                    s.members, s.selected, s.mode);
        // Both deck kinds start the same screen. Only s.deckKind tells it which deck view is
        // wanted.
        case STATUS_SCREEN_DECK:
        case STATUS_SCREEN_DECK_PARTY:
            return StartDeckSelectScreen(s.slot, s.frame, s.background, s.openTime, s.movePriority,
                                         s.drawPriority, s.resource, s.guide, s.control, s.parentItem,
                                         s.itemId, s.pointerMode, s.members, s.selected, s.deckKind,
                                         s.returnCode, s.mode, s.requestedCell);
        case STATUS_SCREEN_ENEMY:
            return StartEnemyStatusScreen(s.slot, s.frame, s.background, s.openTime, s.movePriority,
                                          s.drawPriority, s.resource, s.guide, s.control, s.parentItem,
                                          s.itemId, s.pointerMode, s.enemy, s.mode);
        default:
            return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : status screen kind %u", kind);
    }
}

// A failing phase ends up here as an exit error and TASK_ERROR. A phase that wants to survive a
// failure must therefore log it and return S_OK itself.
STaskResult InrMove(CTaskInfo* task) {
    CTWork_StatusWindow* work = nullptr;
    HRESULT hr = GetTaskWorkAs(task, &work);
    if (hr == S_OK) hr = work->Move();
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    return TASK_DONE;
}

// Answers 0 on every path, so a screen can't tell from the answer whether its code was acted on.
int InrMessage(CTaskInfo* task, DWORD msg, DWORD_PTR arg) {
    // Other messages come from children while this work may be going.
    if (msg != TASKMSG_RESULT || !arg) return 0;
    CTWork_StatusWindow* work = nullptr;
    if (GetTaskWorkAs(task, &work) == S_OK)
        work->OnScreenMessage(reinterpret_cast<const STaskResultMsg*>(arg));
    return 0;
}

}  // namespace

// Indexed by EStatusWindowPhase, so the order must match the enum: phase 4 is PhaseTrainingFade,
// phase 7 PhaseTrainingReturn.
const CTWork_StatusWindow::PhaseFunc CTWork_StatusWindow::kPhases[STATUS_PHASES] = {
    &CTWork_StatusWindow::PhaseIdle,         &CTWork_StatusWindow::PhaseOpen,
    &CTWork_StatusWindow::PhaseStartScreen,  &CTWork_StatusWindow::PhaseClose,
    &CTWork_StatusWindow::PhaseTrainingFade, &CTWork_StatusWindow::PhaseTrainingStart,
    &CTWork_StatusWindow::PhaseTrainingWait, &CTWork_StatusWindow::PhaseTrainingReturn,
};

CTWork_StatusWindow::~CTWork_StatusWindow() {
    // The children's owner slots live in this work: none may outlive it.
    KillTask(m_pScreen);
    // The battle was started with pointers to m_BattleParam and to the resource, so it has to go
    // while both still exist.
    KillTask(m_pBattle);
    KillTask(m_pFade);
    KillTask(m_pBackground);
    // Null when Setup failed before choosing a resource. For an opener's resource only the pages
    // are released here; the object stays the opener's.
    if (m_pResource) m_pResource->ReleasePages();
    m_OwnResource.Release();
}

// The portrait indices come first because both ways of loading images need them. Loading is only
// begun here; PhaseOpen polls it to the end.
HRESULT CTWork_StatusWindow::Setup(CTaskInfo* task, const SStatusWindowRequest* request) {
    if (!task || !request || request->firstScreen >= kScreenKinds)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : status window request");
    m_pTask = task;
    m_RequestedCell = -1;
    std::copy(std::begin(request->members), std::end(request->members), m_Members);
    m_pEnemy = request->enemy;
    // This manager only stores the state that PhaseTrainingStart copies in and PhaseTrainingReturn
    // copies back.
    HRESULT hr = m_SndState.Attach(nullptr, false);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : status window sound state : hr=0x%08x", hr);
    // Gaps keep index 0, and the first failure stops the loop.
    for (DWORD i = 0; i < STATUS_MEMBERS && SUCCEEDED(hr); ++i)
        hr = PortraitIndexOf(m_Members[i], &m_PortraitIndices[i]);
    if (SUCCEEDED(hr)) hr = PortraitIndexOf(m_pEnemy, &m_PortraitIndices[STATUS_PORTRAIT_ENEMY]);
    if (FAILED(hr)) return hr;

    task->SetMessageFunc(InrMessage);
    // Stays hidden until the first PhaseOpen shows it.
    HideTask(task);
    m_pScreen = nullptr;
    m_pControl = request->control;
    m_pParentItem = request->parentItem;
    m_Mode = request->mode;
    // The locked mode overrides the request: StartBattleStatusWindow asks for 2000, but in mode 3
    // the screens get 2001.
    m_ItemId = m_Mode == STATUS_MODE_BATTLE_LOCKED ? STATUS_LOCKED_ITEM_ID : request->itemId;
    m_MovePriority = request->movePriority;
    m_DrawPriority = request->drawPriority;

    // With a borrowed resource the members' portraits are taken as already loaded, and
    // m_OwnResource loads nothing.
    if (request->resource) {
        m_pResource = request->resource;
        hr = m_pResource->ReloadPortrait3(m_PortraitIndices[STATUS_PORTRAIT_ENEMY], true);
    } else {
        hr = m_OwnResource.StartLoad(m_PortraitIndices, true);
        m_pResource = &m_OwnResource;
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : status window images : hr=0x%08x", hr);

    m_Kind = request->firstScreen;
    // The fallback cell keeps m_pSelected non-null, so later phases use it without a check.
    m_pSelected = request->selected ? request->selected : &m_OwnSelected;
    m_OpenTime = request->openTime;
    m_ReturnCode = STATUS_DECK_RETURN_NONE;
    // Start value for a window that opens on a deck: 3 for the party kind, 1 for the plain one. A
    // later deck code from a screen replaces it.
    m_DeckKind = m_Kind == STATUS_SCREEN_DECK_PARTY ? 3 : m_Kind == STATUS_SCREEN_DECK ? 1 : 0;
    m_pPointerMode = request->pointerMode ? request->pointerMode : &m_OwnPointerMode;
    m_pLastScreen = request->lastScreen;

    if (request->createBackground) {
        // One below the frame's draw priority. The last argument picks the look, 1 for the enemy
        // screen and 0 for the others, the same values InrSwitch gives to ChangeMenuBg.
        hr = StartMenuBg(&m_pBackground, task, 0, m_DrawPriority - 1, m_Kind == STATUS_SCREEN_ENEMY ? 1 : 0);
        if (FAILED(hr))
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : status window background : hr=0x%08x", hr);
    }
    // Set last, so a Setup that returns early leaves the phase at idle.
    m_Phase = STATUS_PHASE_OPEN;
    return S_OK;
}

HRESULT CTWork_StatusWindow::Move() {
    if (m_Phase >= STATUS_PHASES)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : status window phase %u", m_Phase);
    // Copied because the handler may change m_Phase before it fails; the log must name the phase
    // that ran.
    const DWORD phase = m_Phase;
    const HRESULT hr = (this->*kPhases[phase])();
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : status window phase %u : hr=0x%08x", phase, hr);
    return S_OK;
}

// Only the task now in m_pScreen is heard; results from the background, the fade or the battle are
// dropped. A switch or close only sets the phase here, and the next Move carries it out.
void CTWork_StatusWindow::OnScreenMessage(const STaskResultMsg* message) {
    if (!message || !m_pScreen || message->task != m_pScreen) return;
    const DWORD code = message->code;
    const DWORD sender = m_Kind;
    switch (code) {
        case STATUS_CODE_CLOSE:
            m_Phase = STATUS_PHASE_CLOSE;
            break;
        case STATUS_CODE_SKILL:
            InrSwitch(STATUS_SCREEN_SKILL, code);
            break;
        case STATUS_CODE_CHARA:
            InrSwitch(STATUS_SCREEN_CHARA, code);
            break;
        case STATUS_CODE_ENEMY:
            InrSwitch(STATUS_SCREEN_ENEMY, code);
            break;
        case STATUS_CODE_SUSPEND:
        case STATUS_CODE_SUSPEND2:
        case STATUS_CODE_RESUME: {
            const bool resume = code == STATUS_CODE_RESUME;
            // Both suspend codes do the same to our pages, but the parent is sent the code as it
            // came and can tell them apart.
            const HRESULT hr = resume ? m_pResource->ResumePages() : m_pResource->SuspendPages();
            // The parent keeps its own pages while ours could not follow.
            if (FAILED(hr)) {
                Log(SRC_LOC, LOG_ERROR, u"error : status pages %s : hr=0x%08x",
                    resume ? u"restore" : u"release", hr);
                break;
            }
            InrTellParent(code);
            break;
        }
        case STATUS_CODE_TRAINING:
            EndTask(m_pScreen);
            // Opens a pair that PhaseTrainingReturn closes with STATUS_CODE_RESUME. Our own pages
            // stay until StartTrainingBattle releases them, after the fade.
            InrTellParent(STATUS_CODE_SUSPEND);
            // Chosen now for the way back: PhaseTrainingReturn leads to PhaseStartScreen, which
            // starts whatever m_Kind holds.
            m_Kind = STATUS_SCREEN_SKILL;
            m_Phase = STATUS_PHASE_TRAINING_FADE;
            break;
        default:
            // Codes 5 to 8 become sub-kinds 0 to 3, so code 7 opens the deck screen with sub-kind
            // 2. Codes outside every case are ignored.
            if (code >= STATUS_CODE_DECK_FIRST && code <= STATUS_CODE_DECK_LAST) {
                m_DeckKind = code - STATUS_CODE_DECK_FIRST;
                // A deck screen that asks for another deck leaves m_ReturnCode alone. Going from
                // skill to one deck and on to a second still gives STATUS_DECK_RETURN_SKILL.
                if (sender == STATUS_SCREEN_SKILL)
                    m_ReturnCode = STATUS_DECK_RETURN_SKILL;
                else if (sender == STATUS_SCREEN_CHARA)
                    m_ReturnCode = STATUS_DECK_RETURN_CHARA;
                InrSwitch(STATUS_SCREEN_DECK, code);
            }
            break;
    }
}

void CTWork_StatusWindow::InrSwitch(DWORD kind, DWORD code) {
    if (m_pBackground) {
        HRESULT hr = S_OK;
        // The background changes only when the switch enters or leaves the enemy screen. The test
        // needs the old m_Kind, so it must come before the assignment below. A failed change is
        // logged and the switch goes on.
        if (code != STATUS_CODE_ENEMY && m_Kind == STATUS_SCREEN_ENEMY)
            hr = ChangeMenuBg(m_pBackground, 0);
        else if (code == STATUS_CODE_ENEMY && m_Kind != STATUS_SCREEN_ENEMY)
            hr = ChangeMenuBg(m_pBackground, 1);
        if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : status window background : hr=0x%08x", hr);
    }
    EndTask(m_pScreen);
    m_Kind = kind;
    m_OpenTime = kSwitchOpenMs;
    m_Phase = STATUS_PHASE_START_SCREEN;
}

bool CTWork_StatusWindow::InrTellParent(DWORD code) {
    // Lives on the stack, so the receiver may use it only during the call.
    STaskResultMsg message{m_pTask, code, 0};
    const int answer = m_pTask->SendMessageToParent(TASKMSG_RESULT, reinterpret_cast<DWORD_PTR>(&message));
    if (answer < 0) {
        Log(SRC_LOC, LOG_ERROR, u"error : status window message %u : %d", code, answer);
        return false;
    }
    return true;
}

HRESULT CTWork_StatusWindow::InrStartScreen() {
    // The members, the selected cell, the pointer mode and the requested cell go out as pointers,
    // so what one screen writes there is what the next one finds.
    const SStatusScreenStart start{.slot = &m_pScreen,
                                   .frame = m_pTask,
                                   .background = m_pBackground,
                                   .openTime = m_OpenTime,
                                   .movePriority = 0,
                                   .drawPriority = m_DrawPriority + 1,
                                   .resource = m_pResource,
                                   .guide = &g_UserControlGuide,
                                   .control = m_pControl,
                                   .parentItem = m_pParentItem,
                                   .itemId = m_ItemId,
                                   .pointerMode = m_pPointerMode,
                                   .members = m_Members,
                                   .selected = m_pSelected,
                                   .deckKind = m_DeckKind,
                                   .returnCode = m_ReturnCode,
                                   .mode = m_Mode,
                                   .requestedCell = &m_RequestedCell,
                                   .enemy = m_pEnemy};
    return (g_ScreenStarter ? g_ScreenStarter : StartGameScreen)(m_Kind, start);
}

// Plates keep the member's own index, so a gap in m_Members leaves its plate untouched.
// DrawPortrait needs the pages, hence the call after CreatePages; its result alone decides
// success.
HRESULT CTWork_StatusWindow::InrPastePlates() {
    for (DWORD i = 0; i < STATUS_MEMBERS; ++i)
        if (m_Members[i]) m_pResource->PasteNamePlate(i, m_Members[i]->GetDisplayName2(), false);
    if (m_pEnemy) {
        m_pResource->PasteNamePlate(STATUS_PORTRAIT_ENEMY, m_pEnemy->GetDisplayName2(), false);
        const SCharDefineData* define = m_pEnemy->GetDefine();
        if (define) m_pResource->PasteEnemyIcon(define->IconName(), false);
    }
    return m_pResource->DrawPortrait(*m_pSelected);
}

// Waits for OnScreenMessage to set another phase.
HRESULT CTWork_StatusWindow::PhaseIdle() {
    return S_OK;
}

HRESULT CTWork_StatusWindow::PhaseOpen() {
    // This phase runs on each move until the images are in, and the flag keeps ShowTask to the
    // first time.
    if (!(m_pTask->GetStateFlags() & TASK_SHOWN)) ShowTask(m_pTask);
    HRESULT hr = m_pResource->PollLoad();
    // A success other than S_OK means the load is still going: stay in this phase and poll again
    // on the next move.
    if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
    hr = m_pResource->CreatePages();
    if (SUCCEEDED(hr)) hr = InrPastePlates();
    if (FAILED(hr)) return hr;
    m_Phase = STATUS_PHASE_START_SCREEN;
    return S_OK;
}

HRESULT CTWork_StatusWindow::PhaseStartScreen() {
    // A background change begun by InrSwitch must finish before the new screen appears.
    if (IsMenuBgChanging(m_pBackground)) return S_OK;
    // Written through the shared pointer, so the opener's cell is reset too: with member 2
    // selected, a visit to the enemy screen brings the next screen back to member 0.
    if (m_Kind == STATUS_SCREEN_ENEMY) *m_pSelected = 0;
    const HRESULT hr = InrStartScreen();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : status screen %u : hr=0x%08x", m_Kind, hr);
    m_Phase = STATUS_PHASE_IDLE;
    return S_OK;
}

HRESULT CTWork_StatusWindow::PhaseClose() {
    // A deck reached by a code is reported as STATUS_SCREEN_DECK even with sub-kind 3;
    // STATUS_SCREEN_DECK_PARTY comes back only when the window opened on it and never switched.
    if (m_pLastScreen) *m_pLastScreen = m_Kind;
    EndTaskKeepSlot(m_pTask);
    Log(SRC_LOC, LOG_REPORT, u"status window : closed on screen %u", m_Kind);
    // Keeps a further move from closing a second time.
    m_Phase = STATUS_PHASE_IDLE;
    return S_OK;
}

HRESULT CTWork_StatusWindow::PhaseTrainingFade() {
    const HRESULT hr =
        StartFade(&m_pFade, m_pTask, kTrainingFadeMs, 0, false, 0, 0, m_DrawPriority + kTrainingFadeAbove);
    // The fade is only for looks, so a failure is logged and the training goes on.
    if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : training fade : hr=0x%08x", hr);
    m_Phase = STATUS_PHASE_TRAINING_START;
    return S_OK;
}

HRESULT CTWork_StatusWindow::PhaseTrainingStart() {
    // The battle start releases the pages, so it waits until the fade has run out.
    if (IsFadeRunning(m_pFade)) return S_OK;
    // Must be taken before the battle starts and brings its own sound.
    HRESULT hr = m_SndState.CopyState(&g_SndManager, nullptr, nullptr);
    if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : sound state before training : hr=0x%08x", hr);
    hr = StartTrainingBattle(m_pTask, &m_pBattle, m_Members, &m_BattleParam, m_pResource);
    if (FAILED(hr)) return hr;
    m_Phase = STATUS_PHASE_TRAINING_WAIT;
    return S_OK;
}

HRESULT CTWork_StatusWindow::PhaseTrainingWait() {
    // The fade task is kept for the whole battle and ended only once both have stopped.
    if (IsBattleRunning(m_pBattle) || IsFadeRunning(m_pFade)) return S_OK;
    EndTask(m_pFade);
    // The battle shares this resource, and a status window opened inside it loads its own enemy's
    // portrait into the enemy slot. The portrait of this window's enemy is therefore loaded again.
    if (m_pEnemy) {
        DWORD index = 0;
        HRESULT hr = FindCharaImageIndex(PortraitNameOf(m_pEnemy), &index);
        if (SUCCEEDED(hr)) hr = m_pResource->ReloadPortrait3(index, true);
        if (FAILED(hr)) return hr;
    }
    m_Phase = STATUS_PHASE_TRAINING_RETURN;
    return S_OK;
}

HRESULT CTWork_StatusWindow::PhaseTrainingReturn() {
    // Polls as PhaseOpen does; the reload above may still be running.
    HRESULT hr = m_pResource->PollLoad();
    if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
    // StartTrainingBattle released the pages, and the skill screen needs them back.
    hr = m_pResource->CreatePages();
    if (FAILED(hr)) return hr;
    // If the parent answers an error the phase stays, and the next move asks again.
    if (!InrTellParent(STATUS_CODE_RESUME)) return S_OK;
    // The reverse of the copy in PhaseTrainingStart; RestartAll then works from the restored
    // state.
    hr = g_SndManager.CopyState(&m_SndState, nullptr, nullptr);
    if (SUCCEEDED(hr)) hr = g_SndManager.RestartAll();
    if (FAILED(hr)) {
        Log(SRC_LOC, LOG_ERROR, u"error : sound state after training : hr=0x%08x", hr);
        return S_OK;
    }
    m_Phase = STATUS_PHASE_START_SCREEN;
    return S_OK;
}

HRESULT StartTrainingBattle(CTaskInfo* frame, CTaskInfo** battleSlot, CCharData* const* members,
                            CBattleParam* param, CStatusWindowResource* resource) {
    if (!frame || !battleSlot || !members || !param || !resource)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : training battle");
    // The same parameters serve every training battle of this window, so old settings are cleared
    // first.
    param->Reset();
    HRESULT hr = param->SetMode(kTrainingKind, -1);
    if (SUCCEEDED(hr)) hr = param->SetActiveSide(0);
    param->SetBgm(0);
    if (SUCCEEDED(hr)) hr = param->SetField(kTrainingField);
    if (SUCCEEDED(hr)) hr = param->SetSideControl(0, BATTLE_CONTROL_PLAYER);
    if (SUCCEEDED(hr)) hr = param->SetSideControl(1, BATTLE_CONTROL_COMPUTER);
    for (DWORD i = 0; i < STATUS_MEMBERS && SUCCEEDED(hr); ++i)
        hr = param->SetMember(0, i, members[i]);
    // Stays null if the preset succeeds without giving a character; that case is turned into
    // E_FAIL below.
    CCharData* enemy = nullptr;
    if (SUCCEEDED(hr)) hr = ApplyCharacterPreset(kTrainingPreset, &enemy);
    if (SUCCEEDED(hr) && enemy) {
        // The preset character is placed as the first and only fighter of side 1, against the
        // members on side 0.
        enemy->SetSide(1);
        enemy->SetArea(0);
        hr = param->SetMember(1, 0, enemy);
    }
    if (FAILED(hr) || !enemy) {
        param->Reset();
        hr = FAILED(hr) ? hr : E_FAIL;
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : training battle : hr=0x%08x", hr);
    }
    param->SetStatusResource(resource);
    // Done only after every parameter was accepted, so an earlier failure leaves the pages in
    // place.
    resource->ReleasePages();
    hr = StartBattle(battleSlot, frame, param);
    if (FAILED(hr)) {
        // A failed start is reported as an exit error at once, since the pages are already
        // released.
        ReportExitErrorHr(SRC_LOC, hr);
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : training battle : hr=0x%08x", hr);
    }
    Log(SRC_LOC, LOG_REPORT, u"status window : training battle against \"%s\"", enemy->GetNameText());
    return S_OK;
}

// Takes effect at the next screen start; a screen already running is not touched.
void SetStatusScreenStarter(StatusScreenStarter starter) {
    g_ScreenStarter = starter;
}

}  // namespace StatusWindow

using StatusWindow::CTWork_StatusWindow;

HRESULT StartStatusWindow(CTaskInfo** ownerSlot, const SStatusWindowRequest* request) {
    if (!ownerSlot || !request)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : status window request");
    const SChildTaskDesc desc{.what = u"status window",
                              .parent = request->parent,
                              .movePriority = request->movePriority,
                              .drawPriority = request->drawPriority,
                              .move = StatusWindow::InrMove,
                              .draw = TaskDoneFunc};
    const HRESULT hr = CreateChildTask<CTWork_StatusWindow>(
        SRC_LOC, ownerSlot, desc, nullptr,
        [request](CTaskInfo* task, CTWork_StatusWindow* work) { return work->Setup(task, request); });
    // E_FAIL is answered as E_OUTOFMEMORY; other results pass through unchanged.
    return hr == E_FAIL ? E_OUTOFMEMORY : hr;
}

HRESULT StartBattleStatusWindow(CTaskInfo** ownerSlot, CTaskInfo* battle, DWORD kind) {
    // The battle's selection cell: one battle opens one window at a time.
    static DWORD s_Selected = 0;
    // The window keeps this pointer after the function returns, which is why the cell is static
    // and not a local.
    DWORD* selected = &s_Selected;
    const CBattleParam* param = GetRunningBattleParam();
    SStatusWindowRequest request;
    request.parent = battle;
    request.movePriority = STATUS_BATTLE_MOVE_PRIORITY;
    request.drawPriority = STATUS_BATTLE_DRAW_PRIORITY;
    request.resource = param ? param->GetStatusResource() : nullptr;
    request.firstScreen = kind;
    // Without running parameters the mode is the plain battle one.
    request.mode = param && param->GetModeKind() == 1 ? STATUS_MODE_BATTLE_LOCKED : STATUS_MODE_BATTLE;
    request.createBackground = 1;
    const CBattleChar* acting = g_BattleCtrl.GetHead();
    DWORD packed = 0;
    // Empty places are closed up, and the selection follows the packed index. With fighters in
    // places 0 and 2 and the one in place 2 acting, members 0 and 1 are filled and the selected
    // index is 1.
    for (DWORD i = 0; i < STATUS_MEMBERS; ++i) {
        CBattleChar* fighter = g_BattleCtrl.GetCharacter(0, i);
        if (!fighter) continue;
        if (fighter == acting) *selected = packed;
        request.members[packed++] = fighter;
    }
    request.enemy = g_BattleCtrl.GetCharacter(1, 0);
    request.selected = selected;
    request.openTime = STATUS_BATTLE_OPEN_MS;
    request.control = &g_UIControl;
    request.itemId = STATUS_BATTLE_ITEM_ID;
    return StartStatusWindow(ownerSlot, &request);
}

// A variable that doesn't exist counts as off.
bool IsTrainingEnabled() {
    const DWORD* value = GetScenarioVariable(u"bTrainingEnable");
    return value && *value != 0;
}

// Opens the archive entry afresh for each lookup and keeps nothing, so callers store the index
// they get.
HRESULT FindCharaImageIndex(const WCHAR* name, DWORD* index) {
    if (!name || !index) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : portrait without a name");
    CPartialFile file;
    HRESULT hr =
        OpenDataEntry(&file, StatusWindow::STATUS_WINDOW_ARCHIVE, StatusWindow::STATUS_PORTRAIT_FILE);
    if (SUCCEEDED(hr))
        hr = FindVykImageIndex(index, file.GetHandle(), StatusWindow::STATUS_PORTRAIT_FILE, name, false,
                               nullptr, 0);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : portrait \"%s\" in %s : hr=0x%08x", name,
                     StatusWindow::STATUS_PORTRAIT_FILE, hr);
    return S_OK;
}
