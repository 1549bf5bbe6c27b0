// The battle's set-up: the parameters bound and checked, the gauges primed, the filters, the
// message window, the music, the opening script labels, the banner, the loading and the HUD.
#include <algorithm>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/TextControl/AdvTextInfoPack.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/WindowControl/AdvWindow.h"
#include "Common/WindowControl/SkinDatabase.h"
#include "Game/battlepart/BattleDrawMode.h"
#include "Game/battlepart/BattleTaskStates.h"
#include "Game/battlepart/battleSubTask/BattleBGTask.h"
#include "Game/battlepart/battleSubTask/BattleCharESO.h"
#include "Game/battlepart/battleSubTask/BattleCharESODraw.h"
#include "Game/battlepart/battleSubTask/BattleDrawRader.h"
#include "Game/battlepart/battleSubTask/BattleDrawStatus.h"
#include "Game/battlepart/battleSubTask/BattleDrawTimeLine.h"
#include "Game/battlepart/battleSubTask/BattlePlaneFilter.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleMessage.h"
#include "Game/battlepart/battlecommon/BattleQuadDraw.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"

namespace {

// Builds a battle step by step behind a black main filter and hands over to BattlePhaseDispatch.
// BattleSetupStart fills g_BattleCtrl with the fighters and starts their loading; the states after
// it create filters, window, animation tasks and music, run two script labels, and raise the
// banner while loading goes on. The HUD is created hidden once textures, field and fighters are
// ready, and shown when the field has started. The order matters: later states read sub-task slots
// and fighters that earlier ones filled, and a failure at any step ends the chain with an error.
constexpr INT BATTLE_OPEN_FADE_MS = 800;
constexpr POINT BATTLE_WINDOW_POSITION{0, 463};
constexpr UINT BATTLE_WINDOW_GLYPH_TEXTURE = 1024;
constexpr const WCHAR* BATTLE_SKIN = u"Battle";

// The 16-bit value that seeds a fighter's gauge at the start.
SHORT InrWaitValue(const CCharData& c) {
    // Zeroed first, so the value is 0 should GetStats leave it unwritten; the null argument skips
    // the other set of stats.
    SCharStats base{};
    c.GetStats(nullptr, &base);
    return static_cast<SHORT>(base.extra[0]);
}

// A fighter's own battle music: its preset's second value.
LONG InrOwnMusic(const CCharData& c) {
    return static_cast<LONG>(c.GetPresetValueB());
}

// Visits side 0 before side 1, members in ascending order, and skips empty places. The walk cannot
// be broken off, so callers that may fail test their own HRESULT inside the callback to turn the
// remaining calls into no-ops.
template <class F>
void InrEachFighter(F f) {
    for (DWORD side = 0; side < BATTLE_SIDES; ++side)
        for (DWORD member = 0; member < BATTLE_SIDE_SLOTS; ++member)
            if (CBattleChar* c = g_BattleCtrl.GetCharacter(side, member)) f(c, side, member);
}

// Undoes the hiding done in InrSetupHud and uncovers the view. It does not wait for the fade:
// BattlePhaseStart waits for the filters before battle time starts to run.
STaskResult InrSetupShowHud(CTaskInfo* task) {
    SetBattleSubTaskShown(GetBattleSubTask(BATTLE_SUBTASK_STATUS_PANEL), true);
    SetBattleSubTaskShown(GetBattleSubTask(BATTLE_SUBTASK_RADAR), true);
    SetBattleSubTaskShown(GetBattleSubTask(BATTLE_SUBTASK_TIME_LINE), true);
    const HRESULT camera =
        SetBattleCameraPreset(GetBattleSubTask(BATTLE_SUBTASK_BACKGROUND), BATTLE_CAMERA_OVERVIEW, 0);
    if (FAILED(camera)) return BattleStateFail(SRC_LOC, camera);
    CTaskInfo* main = GetBattleSubTask(BATTLE_SUBTASK_MAIN_FILTER);
    // The filter may already be clear by now, as the scripts have run in between; fading it again
    // is then skipped.
    if (!IsBattlePlaneFilterClear(main)) {
        const HRESULT hr = FadeBattlePlaneFilter(main, BATTLE_OPEN_FADE_MS, 1, 0xFF000000, 255);
        if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    }
    Log(SRC_LOC, LOG_REPORT, u"battle : set up, field %d, %d against %d", GetRunningBattleParam()->GetField(),
        g_BattleCtrl.CountCharacters(0), g_BattleCtrl.CountCharacters(1));
    return BattleGoTo(task, BattlePhaseDispatch);
}

// A second wait on the same test as in InrSetupWaitLoad: that one covers the loading, this one
// what StartBattleBG set going.
STaskResult InrSetupWaitField(CTaskInfo* task) {
    if (!IsBattleBGReady(GetBattleSubTask(BATTLE_SUBTASK_BACKGROUND))) return TASK_DONE;
    return BattleGoTo(task, InrSetupShowHud);
}

STaskResult InrSetupHud(CTaskInfo* task) {
    // The first present fighter of side 1 goes to the time line; it stays null when that side is
    // empty.
    CBattleChar* enemy = nullptr;
    for (DWORD member = 0; member < BATTLE_SIDE_SLOTS && !enemy; ++member)
        enemy = g_BattleCtrl.GetCharacter(1, member);
    // Each step runs only if the one before succeeded, so the first failure is the one reported
    // and nothing is built after it.
    HRESULT hr = StartBattleBG(GetBattleSubTask(BATTLE_SUBTASK_BACKGROUND));
    if (SUCCEEDED(hr)) hr = StartBattleStatus(task, GetBattleSubTaskSlot(BATTLE_SUBTASK_STATUS_PANEL));
    if (SUCCEEDED(hr)) hr = StartBattleDrawRader(task, GetBattleSubTaskSlot(BATTLE_SUBTASK_RADAR));
    if (SUCCEEDED(hr)) hr = CreateBattleTimeLine(task, GetBattleSubTaskSlot(BATTLE_SUBTASK_TIME_LINE));
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    // Hidden at once, so that no part of the HUD appears before the field is ready;
    // InrSetupShowHud shows all three together.
    SetBattleSubTaskShown(GetBattleSubTask(BATTLE_SUBTASK_STATUS_PANEL), false);
    SetBattleSubTaskShown(GetBattleSubTask(BATTLE_SUBTASK_RADAR), false);
    CTaskInfo* timeLine = GetBattleSubTask(BATTLE_SUBTASK_TIME_LINE);
    SetBattleSubTaskShown(timeLine, false);
    ArrangeBattleTimeLine(timeLine);
    SetBattleTimeLineChar(timeLine, enemy);
    ShowBattleMessageWindow(false);
    return BattleGoTo(task, InrSetupWaitField);
}

// Gathers the loads begun earlier: the textures from Setup, the fighters' modes from
// BattleSetupStart and the field from InrSetupField. It is asked again each frame until everything
// is in.
STaskResult InrSetupWaitLoad(CTaskInfo* task) {
    if (!IsBattleTextureSetLoaded() || !IsBattleBGReady(GetBattleSubTask(BATTLE_SUBTASK_BACKGROUND)))
        return TASK_DONE;
    bool ready = true;
    HRESULT failure = S_OK;
    InrEachFighter([&](CBattleChar* c, DWORD, DWORD) {
        HRESULT error = S_OK;
        // Readiness is the value 1, not mere success, and errors come by two ways: the return
        // value and the out parameter. If one fighter answers 1 and another 0 without an error,
        // ready turns false and the state tries again next frame.
        const HRESULT hr = c->AreModesReady(&error, BATTLE_CHAR_ALL_MODES);
        if (FAILED(hr)) failure = hr;
        else if (FAILED(error)) failure = error;
        else if (hr != 1) ready = false;
    });
    // Tested before ready, so a failed load stops the battle instead of leaving it waiting for
    // ever.
    if (FAILED(failure)) return BattleStateFail(SRC_LOC, failure);
    if (!ready) return TASK_DONE;
    const HRESULT hr = CreateBattleTextures();
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    return BattleGoTo(task, InrSetupHud);
}

// Raised before the loading is waited for, so the banner plays over it. Nothing here waits for its
// end; BattleTimeAdvance holds battle time until its slot is empty.
STaskResult InrSetupBanner(CTaskInfo* task) {
    PlaySystemSe(SYSTEM_SE_BATTLE_START);
    const SBattleSubTaskPriority banner = GetBattleSubTaskPriority(BATTLE_SUBTASK_DRAW_MODE);
    const HRESULT hr =
        StartBattleDrawMode(task, GetBattleSubTaskSlot(BATTLE_SUBTASK_DRAW_MODE), banner.move, banner.draw, 0);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    g_BattleCtrl.SetFlag(BATTLE_CTRL_OPENED, true);
    return BattleGoTo(task, InrSetupWaitLoad);
}

STaskResult InrSetupField(CTaskInfo* task) {
    const HRESULT hr = CreateBattleBGTask(task, GetBattleSubTaskSlot(BATTLE_SUBTASK_BACKGROUND));
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    return BattleGoTo(task, InrSetupBanner);
}

// A state of its own because BattleRunScript takes one label and one following state; two labels
// in a row need two states.
STaskResult InrSetupScript2(CTaskInfo* task) {
    return BattleRunScript(task, u"EM_Start_BG", 1, InrSetupField);
}

STaskResult InrSetupScript(CTaskInfo* task) {
    const CBattleParam* param = GetRunningBattleParam();
    if (!param) return BattleStateFail(SRC_LOC, E_FAIL);
    // The labels belong to the common script, so it must be loaded before either is run.
    const HRESULT hr = g_BattleCtrl.LoadCommonScript(param->GetScriptName());
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    return BattleRunScript(task, u"EM_Start", 1, InrSetupScript2);
}

// Comes after Init, which may have replaced the parameters' track with a fighter's own music.
STaskResult InrSetupMusic(CTaskInfo* task) {
    CBattleParam* param = GetRunningBattleParam();
    if (!param) return BattleStateFail(SRC_LOC, E_FAIL);
    HRESULT hr = S_OK;
    // A negative track means none was chosen: the default is stored in the parameters, but 0 is
    // what is passed to PlayBattleBgm here.
    if (param->GetBgm() < 0) {
        param->SetBgm(BATTLE_DEFAULT_BGM);
        hr = PlayBattleBgm(0);
    } else {
        hr = PlayBattleBgm(param->GetBgm());
    }
    if (FAILED(hr)) return TASK_ERROR;
    return BattleGoTo(task, InrSetupScript);
}

// Creates the fighters' animations but holds them, and hides the task that draws them;
// BattlePhaseStart later plays and shows them.
STaskResult InrSetupCharacterTasks(CTaskInfo* task) {
    HRESULT hr = S_OK;
    InrEachFighter([&](CBattleChar* c, DWORD, DWORD) {
        if (SUCCEEDED(hr)) hr = BindCharacterAnimationTask(c);
        if (SUCCEEDED(hr)) hr = CreateCharESOTask(task, c);
        if (SUCCEEDED(hr)) hr = HoldCharESO(c);
    });
    CTaskInfo** draw = GetBattleSubTaskSlot(BATTLE_SUBTASK_CHARA_DRAW);
    if (SUCCEEDED(hr)) hr = CreateCharESODrawTask(task, draw);
    // The slot is read only after CreateCharESODrawTask has succeeded and filled it.
    if (SUCCEEDED(hr)) hr = ShowCharESODraw(*draw, false);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    return BattleGoTo(task, InrSetupMusic);
}

STaskResult InrSetupMessageWindow(CTaskInfo* task) {
    // Checked before the window is created, so a missing skin leaves no half-made window behind.
    if (!AdvWindow::FindSkinInfo(BATTLE_SKIN))
        return BattleStateFail(SRC_LOC, E_FAIL);
    const UINT sizes[] = {BATTLE_WINDOW_GLYPH_TEXTURE};
    const AdvWindow::SAdvWindowCreateParams params{GetBattleSubTaskPriority(BATTLE_SUBTASK_MESSAGE_WINDOW).move,
                                                   GetBattleSubTaskPriority(BATTLE_SUBTASK_MESSAGE_WINDOW).draw,
                                                   1,
                                                   sizes,
                                                   &g_UIControl,
                                                   nullptr,
                                                   AdvWindow::ADV_WINDOW_ITEM_ID,
                                                   0,
                                                   AdvWindow::ADV_WINDOW_BATTLE_LINES,
                                                   &g_BattleMessage.pack,
                                                   AdvWindow::ADV_WINDOW_FACE_TEXTURE};
    CTaskInfo** slot = GetBattleSubTaskSlot(BATTLE_SUBTASK_MESSAGE_WINDOW);
    HRESULT hr = AdvWindow::CreateWindowTask(slot, task, &params);
    if (SUCCEEDED(hr)) hr = AdvWindow::SetSkinByName(*slot, BATTLE_SKIN);
    if (SUCCEEDED(hr)) {
        const SIZE stored = g_BattleMessage.pack.GetWindowSize();
        // Both dimensions must be positive for the stored size to count: 640 by 0 is passed on as
        // -1 by -1, just like 0 by 0.
        const SIZE size = stored.cx > 0 && stored.cy > 0 ? stored : SIZE{-1, -1};
        hr = AdvWindow::SetWindowGeometry(*slot, &BATTLE_WINDOW_POSITION, &size);
    }
    if (SUCCEEDED(hr)) hr = AdvWindow::HideWindow(*slot, false);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    return BattleGoTo(task, InrSetupCharacterTasks);
}

// Comes ahead of the other visible parts so that they are created under cover.
STaskResult InrSetupFilters(CTaskInfo* task) {
    for (DWORD slot : {BATTLE_SUBTASK_MENU_FILTER, BATTLE_SUBTASK_WIPE_FILTER, BATTLE_SUBTASK_MAIN_FILTER}) {
        const SBattleSubTaskPriority priority = GetBattleSubTaskPriority(slot);
        const HRESULT hr = CreateBattlePlaneFilter(task, GetBattleSubTaskSlot(slot), priority.move, priority.draw);
        if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    }
    CTaskInfo* main = GetBattleSubTask(BATTLE_SUBTASK_MAIN_FILTER);
    // A fade of 0 ms, finished at once, makes the main filter opaque black before anything else is
    // set up.
    HRESULT hr = FadeBattlePlaneFilter(main, 0, 0, 0xFF000000, 255);
    if (SUCCEEDED(hr)) hr = FinishBattlePlaneFilter(main);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    return BattleGoTo(task, InrSetupMessageWindow);
}

STaskResult InrSetup(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    if (FAILED(work->Setup())) return TASK_ERROR;
    return BattleGoTo(task, InrSetupFilters);
}

}  // namespace

// Puts the parameters' members into g_BattleCtrl and picks the music. The battle task must already
// be in its slot, as each fighter is set up under it. The first failure returns at once and leaves
// the fighters set up so far in place.
HRESULT CWork_Battle::Init(CBattleParam* param) {
    if (!param) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : battle without parameters");
    CTaskInfo* task = GetBattleSubTask(BATTLE_SUBTASK_BATTLE);
    if (!task) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no battle task");
    CBattleCtrl& ctrl = g_BattleCtrl;
    ctrl.SetTickLimit(static_cast<DWORD>(param->GetModeValue()));
    LONG music = 0;
    for (DWORD side = 0; side < BATTLE_SIDES; ++side) {
        for (DWORD member = 0; member < BATTLE_SIDE_SLOTS; ++member) {
            CCharData* data = param->GetMember(side, member);
            if (!data) continue;
            // The place in the parameters decides the side, so data that says otherwise is
            // corrected before SetupCharacter sees it.
            if (data->GetSide() != static_cast<LONG>(side)) data->SetSide(static_cast<LONG>(side));
            if (side == 1) data->SetArea(0);
            HRESULT hr = ctrl.SetupCharacter(task, side, member, data, static_cast<SHORT>(param->GetSideControl(side)));
            if (FAILED(hr)) return hr;
            // The first positive value wins, side 0 before side 1: with 0, 12 and 9 in that order
            // the battle gets 12. If none is positive, the parameters keep their own track.
            if (music <= 0 && InrOwnMusic(*data) > 0) music = InrOwnMusic(*data);
            CBattleChar* fighter = ctrl.GetCharacterSlot(side, member);
            hr = fighter->LoadTextures(u"btg.arc", u"ic.vyk");
            if (FAILED(hr)) return hr;
        }
    }
    if (music > 0) param->SetBgm(music);
    // Done after the loops, when all fighters are in place to be healed.
    if (param->GetModeKind() == 1) ctrl.HealAll();
    return S_OK;
}

// Checks the parameters and primes the gauges. It needs the fighters that Init placed, which is
// why InrSetup runs it only after BattleSetupStart.
HRESULT CWork_Battle::Setup() {
    CBattleParam* param = GetRunningBattleParam();
    if (!param) return BattleReportError(SRC_LOC, 0, E_FAIL, u"", u"ParamError - Character.");
    HRESULT hr = g_BattleQuadDraw.Init(g_Graphics.m_pDevice);
    if (SUCCEEDED(hr)) hr = LoadBattleTextures();
    if (FAILED(hr)) return BattleReportError(SRC_LOC, 0, hr, u"", u"CWork_Battle::Setup Error.");
    // Clears the result before the battle, so that the end states read only what BattleEndJudge
    // writes.
    hr = param->ClearResult();
    if (FAILED(hr)) return BattleReportError(SRC_LOC, 0, hr, u"", u"ParamInitError.");
    if (param->GetModeKind() == -1) {
        // The first report only adds the offending value to the log; the second supplies the error
        // that is returned. The checks below follow the same pattern.
        BattleReportError(SRC_LOC, 1, E_FAIL, u"", u"Mode Is [%d].", param->GetModeKind());
        return BattleReportError(SRC_LOC, 0, E_FAIL, u"", u"ParamError - Mode No.");
    }
    if (param->GetActiveSide() == -1) {
        BattleReportError(SRC_LOC, 1, E_FAIL, u"", u"State Is [%d].", param->GetActiveSide());
        return BattleReportError(SRC_LOC, 0, E_FAIL, u"", u"ParamError - Mode No.");
    }
    // Either a number or a name is enough: field 0 without a name passes, -1 with a name passes,
    // and only -1 with an empty name is refused.
    if (param->GetField() < 0 && !param->GetFieldName(0)[0]) {
        BattleReportError(SRC_LOC, 1, E_FAIL, u"", u"Field Name is None.");
        return BattleReportError(SRC_LOC, 0, E_FAIL, u"", u"ParamError - Field Name.");
    }
    CBattleCtrl& ctrl = g_BattleCtrl;
    hr = ctrl.UnlinkTurnChain();
    if (FAILED(hr)) return BattleReportError(SRC_LOC, 0, hr, u"", u"Error.");
    // Every player fighter starts ready: its gauge charges by the longest wait of side 0.
    SHORT longest = 0;
    // Side 0 alone is measured, and the start value 0 keeps the result from going negative. Waits
    // of 30, 50 and 40 give 50, which covers each of the three.
    for (DWORD member = 0; member < BATTLE_SIDE_SLOTS; ++member)
        if (const CBattleChar* c = ctrl.GetCharacter(0, member)) longest = std::max(longest, InrWaitValue(*c));
    for (DWORD side = 0; side < BATTLE_SIDES; ++side) {
        for (DWORD member = 0; member < BATTLE_SIDE_SLOTS; ++member) {
            CBattleChar* c = ctrl.GetCharacter(side, member);
            if (!c) continue;
            c->SetGaugeRemaining(InrWaitValue(*c));
            // Control decides here, not side: a fighter with control 0 on side 1 is charged by
            // side 0's longest wait too.
            if (c->GetControl() == 0) {
                c->ChargeActiveGauge(longest, true);
                continue;
            }
            // The decision must come first, since the gauge is then set for the skill it selected.
            hr = c->DecideAction(ctrl.PrepareAIRecord(side, member));
            if (SUCCEEDED(hr)) hr = c->SetGaugeForSelectedSkill();
            if (FAILED(hr)) return BattleReportError(SRC_LOC, 0, hr, u"", u"Error.");
        }
    }
    return S_OK;
}

// BattleStart must precede Init, which fills the control with fighters, and PrepareModes needs
// those fighters. The modes are only requested here; InrSetupWaitLoad checks that they have
// arrived.
STaskResult BattleSetupStart(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    HRESULT hr = g_BattleCtrl.BattleStart();
    if (SUCCEEDED(hr)) hr = work->Init(GetRunningBattleParam());
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    InrEachFighter([&](CBattleChar* c, DWORD, DWORD) {
        if (SUCCEEDED(hr)) hr = c->PrepareModes(true);
    });
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    return BattleGoTo(task, InrSetup);
}
