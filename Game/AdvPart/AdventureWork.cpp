/*
 * Runs the adventure task's work: it opens the scenario, builds the message window, button bar,
 * wait icon and screen objects around it, and hands over to battle, ranking, menu or tutorial.
 * CreateAdventureTask makes the task and calls SetUp, which chooses where the script begins and
 * installs the first state; the scene is built later through BuildScene. State lives in two
 * places: m_Save, which the methods here keep in step with the screen, and the current save block,
 * which StoreStateForSave fills from m_Save and the global managers. A scene taken down by
 * TearDownScene comes back from those records. Requests such as PrepareBattle or StartTutorial
 * prepare their data first and install the next move function last.
 */
#include "Game/AdvPart/AdventureWork.h"

#include "Game/AdvPart/AdvTheater/AdvTheaterTask.h"

#include "Game/AdvPart/BlockIndicator.h"

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/GsHelpers.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/EffectControl/Fade.h"
#include "Common/EffectControl/FocusLine.h"
#include "Common/EffectControl/Shake.h"
#include "Common/EffectControl/Smooth.h"
#include "Common/EffectControl/Vibrate.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/ScenarioControl/ScriptUtility.h"
#include "Common/SoundControl/SndManager.h"
#include "Common/SoundControl/SoundStack.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/TextControl/AdvTextInfoPack.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/UserInterface/GsUIFItem.h"
#include "Common/UserInterface/InputObjects.h"
#include "Common/WindowControl/AdvWindow.h"
#include "Common/WindowControl/SkinDatabase.h"
#include "Common/WindowControl/SystemTray.h"
#include "Common/WindowControl/WindowWaitIcon.h"
#include "Common/main/GameMain.h"
#include "Game/AdvPart/AdvCommandTable.h"
#include "Game/AdvPart/AdventureStates.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/SaveData/PrivateSaveData.h"
#include "Game/datachar/CharData.h"
#include "Game/datachar/CharDataManager.h"
#include "Game/datachar/StdPartyInfo.h"
#include "Common/Initial/StartupChain.h"
#include "Common/Utilitys/AppTitle.h"
#include "Platform/win/MessageBox.h"

namespace AdvPart {

namespace {

constexpr UINT kWindowGlyphTexture = 1024;
constexpr DWORD kImageCellSize = 512;
constexpr DWORD kImageCellsPerSide = 2;
// PlaceWaitIcon aligns the icon within this whole area when the skin's entry does not refer to the
// message window.
constexpr LONG kScreenWidth = 800;
constexpr LONG kScreenHeight = 600;

// The current block of the installed save data; null (logged) while none is installed.
CLocalSavePrivateData* InrCurrentBlock() {
    // The cast also gives null when the installed save data is of another type, so that case is
    // answered like missing save data.
    auto* data = dynamic_cast<CLocalSaveData*>(GetLocalSaveData());
    if (!data) {
        Log(SRC_LOC, LOG_ERROR, u"error : no local save data installed");
        return nullptr;
    }
    return &data->GetCurrent();
}

// Hands `hr` back unchanged so that a caller can report and return in one statement. Null names
// become empty strings before they reach the format.
HRESULT InrOpenFailed(const SSrcLoc* location, HRESULT hr, const WCHAR* file, const WCHAR* label) {
    LogMsgBox(location, nullptr, MB_ICONERROR, nullptr, u"ファイル開くの失敗 : %s(%s)", file ? file : u"",
              label ? label : u"");
    return hr;
}

// The endless screen effects stop (killed, or ended for their release that frame) and the save
// block no longer records them running.
void InrStopScreenEffects(SAdvScene& scene, CAdvSaveData& save, void (*stop)(CTaskInfo*)) {
    // KillSceneTasks passes KillTask and ReleaseSceneTasks passes EndTask, so both share this one
    // pairing of effects and flags. A new endless effect needs its task and its flag added here
    // together.
    stop(scene.shake);
    save.shakeRunning = 0;
    stop(scene.vibrate);
    save.vibrateRunning = 0;
    stop(scene.focusLine);
    save.focusLineRunning = 0;
    stop(scene.smooth);
    save.smoothRunning = 0;
}

}  // namespace

CTWork_Adventure::CTWork_Adventure() = default;

// The tasks go first and m_Item last, because the message window was created with m_Item as its
// parent item. TearDownScene has to run before the members are destroyed: the global object
// manager may still point at m_Scene.imageBuffer, and TearDownScene detaches it.
CTWork_Adventure::~CTWork_Adventure() {
    EndAllTasks(true);
    TearDownScene();
    g_SndManager.DeleteAllObjects();
    g_SndManager.DeleteAllPresets();
    ReleaseSystemTrayResources();
    if (m_Item) g_UIControl.DeleteItem(m_Item);
    m_Item = nullptr;
}

void CTWork_Adventure::SetScenarioStopped(bool stopped) {
    if (m_ScenarioTask) m_ScenarioTask->SetStateFlag(ADV_TASK_STOPPED, stopped);
}

void CTWork_Adventure::SendEnd(DWORD kind, DWORD value) {
    // Lives on this stack frame. The parent receives its address, so it must read the kind and
    // value while it handles the message and keep no pointer to it.
    STaskResultMsg message{m_Task, kind, value};
    Log(SRC_LOC, LOG_REPORT, u"adventure : end : kind=%u, value=%u", kind, value);
    if (m_Task) {
        // Ended first: the parent may start a new adventure at once.
        EndTaskKeepSlot(m_Task);
        m_Task->SendMessageToParent(TASKMSG_RESULT, reinterpret_cast<DWORD_PTR>(&message));
        m_Task->SetMoveFunc(TaskDoneFunc, nullptr);
    }
}

// Chooses the script's starting place in one of two ways. With `start` it opens the given file at
// the given label. Without it the block's startMode decides: 0 goes on at the stored script
// offset, 1 does the same after a reset to the scenario start, 2 to 4 begin at the recovery label,
// and any other value fails. After a failure CreateAdventureTask ends the task, so the early
// returns undo nothing themselves.
HRESULT CTWork_Adventure::SetUp(CTaskInfo* adventureTask, const SAdvStartParams* start) {
    if (!adventureTask) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    m_Task = adventureTask;
    m_Busy = true;
    // A file without a label is refused before anything is made or opened.
    if (start && (!start->file || !start->label))
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : a start needs both a file and a label");
    if (GsUIF::CItem* root = g_UIControl.GetRootItem()) root->Enable(false);
    HRESULT hr = GsUIF::CreatePlainItem(&m_Item, &g_UIControl, nullptr, ADV_ITEM_ID, 0, 0, nullptr, nullptr,
                                        ADV_ITEM_FLAGS);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : adventure item : hr=0x%08x", hr);
    m_Task->SetMessageFunc(AdvMessage);
    // The last argument makes this work the scenario's owner. GetAdventureWork casts that owner
    // back to reach the adventure from a scenario task.
    hr = CreateScenarioTask(&m_ScenarioTask, m_Task, ADV_SCENARIO_MOVE_PRIORITY, &g_GlobalVariables,
                            g_CurrentLocalVariables, SCENARIO_VARIABLE_SPLIT, GetAdvCommandTable(),
                            GetAdvCommandCount(), this);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : scenario task : hr=0x%08x", hr);
    // Held from the beginning, because SetUp makes none of the windows or buffers that the
    // script's commands draw on. The start chain lets the scenario run once they exist.
    SetScenarioStopped(true);
    m_Scene.texturesReleased = false;
    m_Scene.releaseForced = false;
    m_Windows.waitIconPush = 0;
    m_Windows.stopAutoWait = 0;
    // Checked first so that a vibration the manager already knows is not registered a second time.
    for (CPadVibration& vibration : m_Scene.padVibration) {
        if (!g_PadVibManager.IsRegistered(&vibration)) g_PadVibManager.Register(&vibration);
    }

    CLocalSceneParam* scene = g_CurrentSceneParam;
    if (!scene) return LogHr(E_LOCAL_SAVE_NOT_SET, SRC_LOC, LOG_ERROR, u"error : no scene parameters");
    if (start) {
        // Any start type other than 0 makes AvailableFunctions return 0, so an adventure started
        // from a file and label offers no save or load functions.
        m_StartType = 1;
        scene->SetScenarioName(start->file);
        hr = StartScenarioAtLabel(m_ScenarioTask, start->file, start->label, false);
        if (FAILED(hr)) return InrOpenFailed(SRC_LOC, hr, start->file, start->label);
    } else {
        CLocalSavePrivateData* block = InrCurrentBlock();
        if (!block) return E_LOCAL_SAVE_NOT_SET;
        // A full copy. The methods here then change m_Save, and the block gets those changes when
        // StoreStateForSave copies it back.
        m_Save = block->GetAdvSaveData();
        m_StartType = 0;
        const BYTE mode = m_Save.startMode;
        Log(SRC_LOC, LOG_REPORT, u"adventure : start mode %u", static_cast<DWORD>(mode));
        if (mode == 0 || mode == 1) {
            if (mode == 1) {
                auto* data = dynamic_cast<CLocalSaveData*>(GetLocalSaveData());
                hr = data ? data->ResetToScenarioStart() : E_LOCAL_SAVE_NOT_SET;
                if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : reset : hr=0x%08x", hr);
                // Mode 1 begins with a bare scene: this also clears the block's object snapshot,
                // from which SetUpImageBuffer would otherwise bring the old objects back. Modes 3
                // and 4 do the same below, while modes 0 and 2 keep the snapshot and fade in.
                KillSceneTasks();
            }
            m_FadeIn = mode == 0;
            hr = StartScenarioAtOffset(m_ScenarioTask, scene->GetScenarioName(), scene->GetScriptOffset());
            if (FAILED(hr)) {
                return LogHr(hr, SRC_LOC, LOG_ERROR, u"ファイル開くの失敗 : %s(0x%08x)", scene->GetScenarioName(),
                             scene->GetScriptOffset());
            }
        } else if (mode >= 2 && mode <= 4) {
            if (mode == 2) {
                Log(SRC_LOC, LOG_REPORT, u"repair : file=%u, name=\"%s\"", g_RestoreSlot, scene->GetRecoveryName());
            } else {
                KillSceneTasks();
            }
            // StartTutorial stores mode 4. Start type 2 keeps save and load functions off the bar
            // while the tutorial runs.
            if (mode == 4) m_StartType = 2;
            m_FadeIn = mode == 2;
            hr = StartScenarioAtLabel(m_ScenarioTask, scene->GetScenarioName(), scene->GetRecoveryName(),
                                      false);
            if (FAILED(hr)) return InrOpenFailed(SRC_LOC, hr, scene->GetScenarioName(), scene->GetRecoveryName());
        } else {
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : start mode %u", static_cast<DWORD>(mode));
        }
        // A changed scenario file rolls the game back to its recovery point: the stored offset
        // may no longer be a command.
        if (mode == 0 && scene->GetRecoveryName()[0] != 0) {
            // A non-zero answer means that the opened file differs from the one the digest was
            // taken from. Without a recovery name there is no label to go back to, so the check is
            // skipped and the stored offset is used as it stands.
            if (CompareScenarioFileDigest(m_ScenarioTask, scene->GetScenarioDigest())) {
                LogMsgBox(SRC_LOC, nullptr, MB_ICONINFORMATION, APP_TITLE,
                          u"シナリオファイルが更新されています。\n\n修正内容を適用する為、セーブデータを復旧点まで戻します。");
                EndTask(m_ScenarioTask);
                m_Task->SetMoveFunc(AdvRollBack, nullptr);
                // Success, although the script was not started: a failure would make
                // CreateAdventureTask end the task before AdvRollBack could run.
                return S_OK;
            }
        }
        // The digest of the file now open replaces the stored one, so the next start in mode 0
        // compares against the file this game was really played with.
        if (const BYTE* digest = GetScenarioFileDigest(m_ScenarioTask)) scene->SetScenarioDigest(digest);
    }
    // The mode is used up by this start. It is cleared in the copy and in the block, so that a
    // later SetUp on the same block goes on at the stored offset unless someone sets a new mode.
    // An adventure begun with `start` leaves the block's mode alone.
    m_Save.startMode = 0;
    if (CLocalSavePrivateData* block = start ? nullptr : InrCurrentBlock()) block->GetAdvSaveData().startMode = 0;
    hr = StartScenarioAtCursor(m_ScenarioTask);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : hr=0x%08x", hr);
    m_Windows.showBarAtStart = true;
    if (IsCheatEnabled()) {
        if (DWORD* cheat = GetScenarioVariable(u"nCheat")) *cheat = 1;
    }
    m_Task->SetMoveFunc(AdvStartTray, nullptr);
    if (m_FadeIn) {
        hr = StartFade(&m_Scene.startFade, m_Task, ADV_START_FADE_MS, 0, true, 0, 0, ADV_START_FADE_PRIORITY);
        if (SUCCEEDED(hr)) hr = SetFadeHold(m_Scene.startFade, true);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : start fade : hr=0x%08x", hr);
    }
    return S_OK;
}

// Answers message 7: copies the running adventure into the current save block. Each step runs only
// if those before it succeeded, and the first error is returned. The direction is from the live
// managers to the block; InrBuildImageBuffer copies the objects the other way.
HRESULT CTWork_Adventure::StoreStateForSave() {
    CLocalSavePrivateData* block = InrCurrentBlock();
    if (!block) return E_LOCAL_SAVE_NOT_SET;
    HRESULT hr = S_OK;
    // Must come before m_Save is copied to the block, or the save could hold an older state of the
    // 3D object. Without a living object the state already in m_Save is kept.
    if (m_Save.object3DPresent && IsTaskAlive(m_Scene.object3D))
        hr = GetState(m_Scene.object3D, &m_Save.object3DState);
    if (SUCCEEDED(hr)) block->GetAdvSaveData() = m_Save;
    if (SUCCEEDED(hr)) hr = block->GetObjectManager().CopyFrom(&g_AdvObjectManager);
    if (SUCCEEDED(hr)) hr = block->GetSndManager().CopyState(&g_SndManager, nullptr, nullptr);
    if (SUCCEEDED(hr)) hr = block->GetSoundStack().CopyFrom(&g_SoundStack);
    if (SUCCEEDED(hr)) hr = block->GetParty().FromParty(&g_StdPartyInfo);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : the adventure's state : hr=0x%08x", hr);
    return S_OK;
}

// Clears the scene for a start that must not inherit anything. It goes further than
// ReleaseSceneTasks: it also kills the start fade, the choice and inquiry windows and the block
// indicator, and it empties the block's object snapshot.
void CTWork_Adventure::KillSceneTasks() {
    for (CTaskInfo*& slot : m_Scene.handlerTasks)
        KillTask(slot);
    KillTask(m_Scene.startFade);
    KillTask(m_Windows.choice);
    KillTask(m_Windows.inquiry);
    KillTask(m_Windows.blockIndicator);
    InrStopScreenEffects(m_Scene, m_Save, KillTask);
    ClearMessageText();
    Remove3DObject();
    g_AdvObjectManager.DeleteAllObjects();
    // Deleting the live objects is not enough: InrBuildImageBuffer copies this snapshot into the
    // manager when the scene is built, and the deleted objects would return.
    if (CLocalSavePrivateData* block = InrCurrentBlock()) block->GetObjectManager().ClearSnapshot();
    for (CPadVibration& vibration : m_Scene.padVibration)
        vibration.Stop();
}

// The milder counterpart of KillSceneTasks: handler tasks and effects are ended instead of killed,
// and the choice and inquiry windows, the block indicator and the saved object snapshot stay as
// they are.
void CTWork_Adventure::ReleaseSceneTasks() {
    for (CTaskInfo*& slot : m_Scene.handlerTasks)
        EndTask(slot);
    InrStopScreenEffects(m_Scene, m_Save, EndTask);
    Remove3DObject();
    RestoreWindowText();
    g_AdvObjectManager.DeleteAllObjects();
    for (CPadVibration& vibration : m_Scene.padVibration)
        vibration.Stop();
}

HRESULT CTWork_Adventure::HideWindow(bool animate) {
    if (!IsTaskAlive(m_Windows.message)) return S_OK;
    const HRESULT hr = AdvWindow::HideWindow(m_Windows.message, animate);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : hiding the message window : hr=0x%08x", hr);
    return S_OK;
}

// The pack is reset first and the window is then loaded from it, so the window takes over the
// reset pack instead of its old text. The reset happens even when no window is alive.
HRESULT CTWork_Adventure::RestoreWindowText() {
    ResetTextInfoPack(-1);
    if (!IsTaskAlive(m_Windows.message)) return S_OK;
    const HRESULT hr = AdvWindow::RestoreTextFromInfoPack(m_Windows.message);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : the window's text : hr=0x%08x", hr);
    return S_OK;
}

HRESULT CTWork_Adventure::SetPadVibration(DWORD motor, DWORD strength, LONG duration) {
    if (motor >= PAD_MOTORS) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : pad motor %u", motor);
    // Strengths above 0xFFFF are cut to it, so 70000 becomes 65535, the largest value 16 bits can
    // hold. Script commands drive entry 0 here, while the scene's clean-up stops each entry of the
    // array.
    return m_Scene.padVibration[0].SetMotor(motor, strength >= 0xFFFF ? 0xFFFF : strength, duration);
}

// Ends or kills the adventure's child tasks, the scenario task after the scene's own. The message
// window goes only with `kill`; a plain end leaves it standing. The wait icon and the popup menu
// are not in these lists, because TearDownScene kills them.
void CTWork_Adventure::EndAllTasks(bool kill) {
    const auto end = [kill](CTaskInfo*& slot) {
        if (kill) {
            KillTask(slot);
        } else {
            EndTask(slot);
        }
    };
    for (CTaskInfo** slot :
         {&m_Scene.vibrate, &m_Scene.shake, &m_Scene.focusLine, &m_Scene.smooth, &m_Scene.startFade,
          &m_Windows.choice, &m_Windows.inquiry, &m_Scene.object3D, &m_Scene.theater, &m_HandOver.battle,
          &m_HandOver.gameMenu, &m_Windows.blockIndicator})
        end(*slot);
    for (CTaskInfo*& slot : m_Scene.handlerTasks)
        end(slot);
    for (CTaskInfo** slot :
         {&m_HandOver.queryDialog, &m_Windows.systemTray, &m_Scene.leaveCover, &m_ScenarioTask})
        end(*slot);
    if (kill) KillTask(m_Windows.message);
}

// Takes down the windows, the screen objects and the image buffer, which BuildScene can make
// again. The scenario task, the 3D object and the screen effects are left running. Whatever a save
// must keep has to be stored before this call, since it deletes the objects and clears the
// sub-animation's name.
void CTWork_Adventure::TearDownScene() {
    if (IsTaskAlive(m_Scene.object3D)) FinishSubAnimation(m_Scene.object3D);
    m_Save.SetSubAnimName(u"");
    KillTask(m_Windows.waitIcon);
    KillTask(m_Windows.choice);
    KillTask(m_Windows.inquiry);
    KillTask(m_Windows.systemTray);
    KillTask(m_Windows.popupMenu);
    KillTask(m_Windows.message);
    m_Windows.messageIndex = -1;
    // Forgets which icon was placed last. PlaceWaitIcon compares against these two values; if they
    // stayed, the same icon on a rebuilt window would merely be moved, and the new icon task would
    // never receive its picture.
    m_Windows.waitIconWindow = -1;
    m_Windows.waitIconKind = WAIT_ICON_NONE;
    g_AdvObjectManager.DeleteAllObjects();
    g_AdvObjectManager.DeleteAllPresetSets();
    // Detached before the buffer is released below, so that the global manager keeps no pointer to
    // it. A buffer set by someone else is left in place.
    if (g_AdvObjectManager.GetImageBuffer() == &m_Scene.imageBuffer)
        g_AdvObjectManager.SetImageBuffer(nullptr);
    g_Graphics.ReleaseTexture(m_Scene.videoTexture);
    m_Scene.videoTexture = nullptr;
    m_Scene.imageBuffer.Release();
}

HRESULT CTWork_Adventure::CreateSystemTray() {
    const SSystemTrayCreateParams params{SYSTEM_TRAY_MOVE_PRIORITY, SYSTEM_TRAY_DRAW_PRIORITY, &g_UIControl,
                                         SYSTEM_TRAY_ITEM_ID, AvailableFunctions()};
    HRESULT hr = CreateSystemTrayTask(&m_Windows.systemTray, m_Task, &params);
    if (SUCCEEDED(hr)) hr = SystemTrayAttachWindow(m_Windows.systemTray, m_Task);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : system button bar : hr=0x%08x", hr);
    // The bar starts without input even when it is shown; a later state has to enable it.
    SystemTraySetEnabled(m_Windows.systemTray, false);
    SetTaskShow(m_Windows.systemTray, m_Windows.showBarAtStart);
    return S_OK;
}

HRESULT CTWork_Adventure::CreateWaitIcon() {
    const SWaitIconCreateParams params{ADV_WAIT_ICON_MOVE_PRIORITY, ADV_WAIT_ICON_DRAW_PRIORITY};
    const HRESULT hr = CreateWaitIconTask(&m_Windows.waitIcon, m_Task, &params);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : wait icon : hr=0x%08x", hr);
    return S_OK;
}

HRESULT CTWork_Adventure::CreateMessageWindow() {
    CAdvTextInfoPack* pack = g_CurrentTextInfoPacks;
    if (!pack) return LogHr(E_LOCAL_SAVE_NOT_SET, SRC_LOC, LOG_ERROR, u"error : no text pack");
    const UINT sizes[] = {kWindowGlyphTexture};
    const AdvWindow::SAdvWindowCreateParams params{AdvWindow::ADV_WINDOW_MOVE_PRIORITY,
                                                   AdvWindow::ADV_WINDOW_DRAW_PRIORITY,
                                                   1,
                                                   sizes,
                                                   &g_UIControl,
                                                   m_Item,
                                                   AdvWindow::ADV_WINDOW_ITEM_ID,
                                                   0,
                                                   AdvWindow::ADV_WINDOW_LINES,
                                                   pack,
                                                   AdvWindow::ADV_WINDOW_FACE_TEXTURE};
    HRESULT hr = AdvWindow::CreateWindowTask(&m_Windows.message, m_Task, &params);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : message window : hr=0x%08x", hr);
    // An empty style name stands for the skin "Normal". The same name is then used to set the skin
    // and to look up its record, whose default position is needed below.
    const WCHAR* skinName = pack->GetStyleName()[0] ? pack->GetStyleName() : u"Normal";
    hr = AdvWindow::SetSkinByName(m_Windows.message, skinName);
    AdvWindow::CSkinInfo* skin = AdvWindow::FindSkinInfo(skinName);
    if (SUCCEEDED(hr) && !skin) hr = E_FAIL;
    if (FAILED(hr)) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : skin \"%s\"", skinName);
    const POINT at = skin->GetDefaultPosition();
    const SIZE skinSize{-1, -1};
    hr = AdvWindow::SetWindowGeometry(m_Windows.message, &at, &skinSize);
    // The skin's default place was applied first and stays when the pack has no usable size. With
    // a stored size of 600 by 150 the stored position and size replace it; with 0 by 150 both are
    // ignored, the position included.
    const SIZE stored = pack->GetWindowSize();
    if (SUCCEEDED(hr) && stored.cx > 0 && stored.cy > 0) {
        const POINT position = pack->GetWindowPosition();
        hr = AdvWindow::MoveWindow(m_Windows.message, &position, &stored);
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : window geometry : hr=0x%08x", hr);
    // TearDownScene leaves the index at -1. Selecting window 0 lets UpdateWaitIcon place the icon
    // against the new window instead of the whole screen.
    return SelectWindow(0);
}

// Makes the scene's parts in order and stops at the first failure. Parts already made are not
// undone here; they stay in their slots for TearDownScene or the destructor. The image buffer step
// also brings back the screen objects recorded in the current save block.
HRESULT CTWork_Adventure::BuildScene(DWORD pages) {
    HRESULT hr = CreateSystemTray();
    if (SUCCEEDED(hr)) hr = CreateWaitIcon();
    if (SUCCEEDED(hr)) hr = CreateMessageWindow();
    if (SUCCEEDED(hr)) hr = SetUpImageBuffer(pages);
    if (SUCCEEDED(hr)) hr = SyncBlockIndicator();
    return hr;
}

HRESULT CTWork_Adventure::ShowBlockIndicator(BYTE variant) {
    m_Save.blockIndicatorShown = 1;
    m_Save.blockIndicatorOption = variant;
    return SyncBlockIndicator();
}

HRESULT CTWork_Adventure::HideBlockIndicator() {
    // Cleared before the close and kept cleared even if the close fails, so that a rebuilt scene
    // does not bring the indicator back.
    m_Save.blockIndicatorShown = 0;
    const HRESULT hr = CloseBlockIndicator(m_Windows.blockIndicator);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : block indicator close : hr=0x%08x", hr);
    return S_OK;
}

// Records the object in m_Save while creating it. The name, priority and state go in first because
// the creation record points at m_Save's own copy of the state. A null `state` takes the default
// one. The present flag is set after the task exists, so a failed creation is never saved as an
// object, and a new object counts as hidden.
HRESULT CTWork_Adventure::Create3DObject(DWORD drawPriority, const WCHAR* name, const SAdvWedObjectState* state) {
    if (!name) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    HRESULT hr = m_Save.Set3DObjectName(name);
    if (FAILED(hr)) return hr;
    m_Save.object3DDrawPriority = drawPriority;
    m_Save.object3DState = state ? *state : DefaultWedObjectState();
    const SAdvWedObjectCreate record{
        name, ADV_OBJECT3D_MOVE_PRIORITY, drawPriority, {}, &m_Save.object3DState};
    hr = CreateAdvWedObjectTask(&m_Scene.object3D, m_Task, &record);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : 3D object \"%s\" : hr=0x%08x", name, hr);
    m_Save.object3DPresent = 1;
    m_Save.object3DShown = 0;
    Log(SRC_LOC, LOG_REPORT, u"adventure : 3D object \"%s\" created", name);
    return S_OK;
}

void CTWork_Adventure::Remove3DObject() {
    EndTask(m_Scene.object3D);
    m_Save.object3DPresent = 0;
    m_Save.object3DShown = 0;
}

HRESULT CTWork_Adventure::Set3DSubAnimation(const WCHAR* name, bool loop) {
    HRESULT hr = m_Save.SetSubAnimName(name);
    if (FAILED(hr)) return hr;
    m_Save.subAnimLoop = loop ? 1 : 0;
    hr = LoadSubAnimation(m_Scene.object3D, name, loop);
    if (FAILED(hr)) {
        // The name was stored before loading. Clearing it again keeps m_Save from naming a
        // sub-animation that could not be loaded.
        Clear3DSubAnimation();
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : sub-animation \"%s\" : hr=0x%08x", name, hr);
    }
    return S_OK;
}

void CTWork_Adventure::Clear3DSubAnimation() {
    if (IsTaskAlive(m_Scene.object3D)) ClearSubAnimation(m_Scene.object3D);
    m_Save.SetSubAnimName(u"");
}

// Brings the screen in line with m_Save: an unwanted indicator is killed, a missing one is made
// from the saved value, colour and option, and a living one is left as it is. That makes repeated
// calls harmless, for example from BuildScene.
HRESULT CTWork_Adventure::SyncBlockIndicator() {
    if (!m_Save.blockIndicatorShown) {
        KillTask(m_Windows.blockIndicator);
        return S_OK;
    }
    if (IsTaskAlive(m_Windows.blockIndicator)) return S_OK;
    const HRESULT hr = CreateBlockIndicatorTask(&m_Windows.blockIndicator, m_Task, 0,
                                                BLOCK_INDICATOR_DRAW_PRIORITY, m_Save.blockIndicatorValue,
                                                m_Save.blockIndicatorColour, m_Save.blockIndicatorOption);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : block indicator : hr=0x%08x", hr);
    return S_OK;
}

HRESULT CTWork_Adventure::SetUpImageBuffer(DWORD pages) {
    return InrBuildImageBuffer(pages, true);
}

HRESULT CTWork_Adventure::ResizeImageBuffer(DWORD pages) {
    return InrBuildImageBuffer(pages, false);
}

// Creates the buffer, attaches it to the global object manager and then restores the objects into
// it; the order matters because restoring needs the attached buffer. With `fromSaveData` the
// manager's objects are first replaced by the block's snapshot. Without it the objects the manager
// holds now are restored, which are none when the theater begins or ends, since both delete them
// beforehand.
HRESULT CTWork_Adventure::InrBuildImageBuffer(DWORD pages, bool fromSaveData) {
    HRESULT hr = m_Scene.imageBuffer.Create(&g_Graphics, kImageCellSize, kImageCellsPerSide, pages);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : image buffer of %u pages : hr=0x%08x", pages, hr);
    if (!g_AdvObjectManager.SetImageBuffer(&m_Scene.imageBuffer))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    if (fromSaveData) {
        CLocalSavePrivateData* block = InrCurrentBlock();
        if (!block) return E_LOCAL_SAVE_NOT_SET;
        hr = g_AdvObjectManager.CopyFrom(&block->GetObjectManager());
    }
    if (SUCCEEDED(hr)) hr = g_AdvObjectManager.RestoreAllObjects();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : screen objects : hr=0x%08x", hr);
    return S_OK;
}

// Swaps the scene's objects for the theater. A theater already running counts as success, so a
// repeated call deletes nothing. The objects go before the buffer is resized, so that none is
// restored into the theater's pages.
HRESULT CTWork_Adventure::BeginTheater() {
    if (IsTaskAlive(m_Scene.theater)) return S_OK;
    g_AdvObjectManager.DeleteAllObjects();
    g_AdvObjectManager.DeleteAllPresetSets();
    // The save data's copy of the objects is what a rebuilt scene would restore.
    if (CLocalSavePrivateData* block = InrCurrentBlock()) block->GetObjectManager().ClearSnapshot();
    HRESULT hr = ResizeImageBuffer(ADV_THEATER_IMAGE_PAGES);
    if (SUCCEEDED(hr))
        hr = CreateTheaterTask(&m_Scene.theater, m_Task, THEATER_MOVE_PRIORITY, THEATER_DRAW_PRIORITY);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : theater not started : hr=0x%08x", hr);
    return S_OK;
}

// Goes back to the normal page count with an empty scene: the objects BeginTheater removed are not
// brought back, and the script has to place new ones.
HRESULT CTWork_Adventure::EndTheater() {
    if (!IsTaskAlive(m_Scene.theater)) return S_OK;
    EndTask(m_Scene.theater);
    g_AdvObjectManager.DeleteAllObjects();
    g_AdvObjectManager.DeleteAllPresetSets();
    const HRESULT hr = ResizeImageBuffer(ADV_IMAGE_PAGES);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : theater not ended : hr=0x%08x", hr);
    Log(SRC_LOC, LOG_REPORT, u"theater : ended");
    return S_OK;
}

// Window 0 is the one message window; other indexes are logged and give null. Index 0 can give
// null too, while the window is not built, so callers must check.
CTaskInfo* CTWork_Adventure::GetWindowTask(INT index) const {
    if (index != 0) {
        Log(SRC_LOC, LOG_ERROR, u"error : window %d", index);
        return nullptr;
    }
    return m_Windows.message;
}

HRESULT CTWork_Adventure::SelectWindow(INT index) {
    if (index != 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : window %d", index);
    m_Windows.messageIndex = index;
    return S_OK;
}

// The text pack is reset in any case, and a missing or hidden window needs nothing more. For a
// shown window a new page is marked as pending before the text is reloaded, which
// RestoreWindowText does not do.
HRESULT CTWork_Adventure::ClearMessageText() {
    ResetTextInfoPack(-1);
    if (!m_Windows.message || !AdvWindow::IsWindowShown(m_Windows.message)) return S_OK;
    HRESULT hr = AdvWindow::SetNewPagePending(m_Windows.message);
    if (SUCCEEDED(hr)) hr = AdvWindow::RestoreTextFromInfoPack(m_Windows.message);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : hr=0x%08x", hr);
    return S_OK;
}

bool CTWork_Adventure::IsQuickSaveAllowedNow() const {
    return (AvailableFunctions() & ADV_CAN_SAVE) != 0 && !IsTaskAlive(m_Scene.theater);
}

void CTWork_Adventure::HideSystemBar() {
    // Remembered for the next CreateSystemTray, so that a bar hidden now stays hidden when the
    // scene is built again.
    m_Windows.showBarAtStart = false;
    HideTask(m_Windows.systemTray);
}

HRESULT CTWork_Adventure::SetBarButtons(DWORD mask) {
    if (!IsTaskAlive(m_Windows.systemTray)) return S_OK;
    // While the theater runs these buttons are taken out, whatever the caller asked for.
    if (IsTaskAlive(m_Scene.theater)) mask &= ~ADV_THEATER_BAR_BUTTONS;
    return SystemTraySetWindowButtons(m_Windows.systemTray, m_Task, mask);
}

HRESULT CTWork_Adventure::SetWaitIconMode(DWORD mode) {
    // Modes 0 to 4 are accepted, but UpdateWaitIcon has an icon for 1, 3 and 4. Modes 0 and 2 show
    // nothing unless the push icon is asked for.
    if (mode > 4) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : wait-icon mode %u", mode);
    m_Windows.waitIconMode = mode;
    return S_OK;
}

// Picks one icon by rank: auto, then skip, then fast forward, then the mode the script set, and
// the push icon when nothing else applies. With skip on and mode 4 the skip icon wins; with no
// flag set, mode 0 and waitIconPush set, the push icon shows. PlaceWaitIcon then hides or places
// it.
HRESULT CTWork_Adventure::UpdateWaitIcon(bool autoMode, bool skipMode, bool fastForward) {
    DWORD kind = WAIT_ICON_NONE;
    if (autoMode) {
        kind = WAIT_ICON_AUTO;
    } else if (skipMode) {
        kind = WAIT_ICON_SKIP;
    } else if (fastForward) {
        kind = WAIT_ICON_FAST;
    } else if (m_Windows.waitIconMode == 1) {
        kind = WAIT_ICON_VOICE;
    } else if (m_Windows.waitIconMode == 3) {
        kind = WAIT_ICON_BREAK;
    } else if (m_Windows.waitIconMode == 4) {
        kind = WAIT_ICON_PAGE_END;
    }
    if (kind == WAIT_ICON_NONE && m_Windows.waitIconPush) kind = WAIT_ICON_PUSH;
    return PlaceWaitIcon(m_Windows.messageIndex, kind, true);
}

// Places the icon from the skin's `placement` value, which packs three fields of four bits: the
// reference in the lowest, then the vertical and the horizontal alignment. For 0x211 the reference
// is 1 (the window), vertical 1 (middle) and horizontal 2 (right). A window at 100,400 of 600 by
// 150 then gives the base point 700,475.
HRESULT CTWork_Adventure::PlaceWaitIcon(INT windowIndex, DWORD kind, bool show) {
    if (kind == WAIT_ICON_NONE) {
        HideTask(m_Windows.waitIcon);
        m_Windows.waitIconKind = WAIT_ICON_NONE;
        m_Windows.waitIconWindow = -1;
        return S_OK;
    }
    // Index -1 is valid and means no window: the icon is then placed against the whole screen.
    if ((windowIndex != -1 && windowIndex != 0) || kind > WAIT_ICON_VOICE)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : window %d, kind %u", windowIndex, kind);
    CTaskInfo* window = windowIndex == 0 ? m_Windows.message : nullptr;
    const bool shown = window && AdvWindow::IsWindowShown(window);
    const AdvWindow::SWaitIconInfo* entry = nullptr;
    AdvWindow::CSkinVTextureList* textures = nullptr;
    // Without a window of its own the icon still takes its entry and textures from the message
    // window's skin.
    HRESULT hr = AdvWindow::GetWaitIcon(window ? window : m_Windows.message, &entry, &textures, shown, kind);
    if (FAILED(hr) || !entry) return LogHr(FAILED(hr) ? hr : E_FAIL, SRC_LOC, LOG_ERROR, u"error : wait icon %u", kind);
    const DWORD reference = window ? (entry->placement & 0xF) : 0;
    const DWORD hAlign = (entry->placement >> 8) & 0xF;
    const DWORD vAlign = (entry->placement >> 4) & 0xF;
    POINT base{0, 0};
    SIZE area{kScreenWidth, kScreenHeight};
    if (reference == 1) {
        hr = AdvWindow::GetWindowRect(window, &base, &area);
    } else if (reference == 2) {
        RECT text{};
        hr = AdvWindow::GetTextBounds(window, &text);
        // The icon follows the right end of the text. The vertical alignment is settled here, so
        // the general step below is skipped for this reference: text from 100 to 140 with
        // alignment 1 gives 120. The horizontal alignment has no effect in this case.
        base = {text.right, vAlign == 0 ? text.top : vAlign == 1 ? (text.top + text.bottom) / 2 : text.bottom};
        area = {0, 0};
    } else if (reference != 0) {
        hr = E_INVALIDARG;
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : wait-icon reference %u", reference);
    if (reference != 2) {
        base.x += hAlign == 1 ? area.cx / 2 : hAlign == 2 ? area.cx : 0;
        base.y += vAlign == 1 ? area.cy / 2 : vAlign == 2 ? area.cy : 0;
    }
    // Two positions are handed over per axis: the base itself, and the one that puts the icon's
    // far edge on the base. With base 700 and a width of 32 these are 700 and 668.
    const POINT at{AdvWindow::CalcAnchoredPos(base.x, base.x - entry->width, entry->x),
                   AdvWindow::CalcAnchoredPos(base.y, base.y - entry->height, entry->y)};
    // The same icon on the same window is just moved. A change of window or kind has to set the
    // picture and its textures as well.
    if (windowIndex == m_Windows.waitIconWindow && kind == m_Windows.waitIconKind) {
        hr = WaitIconSetPosition(m_Windows.waitIcon, at.x, at.y);
    } else {
        hr = WaitIconSetIcon(m_Windows.waitIcon, entry, textures, at.x, at.y);
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : hr=0x%08x", hr);
    if (show) ShowTask(m_Windows.waitIcon);
    // Remembered after success alone, so a failed change of icon is tried in full again on the
    // next call.
    m_Windows.waitIconWindow = windowIndex;
    m_Windows.waitIconKind = kind;
    return S_OK;
}

// The reading time for the text now in the window. The skin's own page-feed time is used when the
// message part of its skin set carries one; otherwise the general formula decides. Without a
// window the count is 0.
DWORD CTWork_Adventure::AutoWaitTime() const {
    DWORD count = 0;
    if (m_Windows.message && SUCCEEDED(AdvWindow::GetTextCharCount(m_Windows.message, &count))) {
        if (const AdvWindow::SAdvWindowSkinSet* set = AdvWindow::GetSkinSet(m_Windows.message);
            set && set->message && set->message->info)
            return set->message->info->GetPageFeedTime(count);
    }
    return static_cast<DWORD>(AdvWindow::CalcTextWaitTime(static_cast<int>(count)));
}

HRESULT CTWork_Adventure::RestartAutoWait() {
    return SystemTraySetAutoWait(m_Windows.systemTray, AutoWaitTime());
}

// Starts from the four save and load functions for start type 0, or from nothing for other types,
// and then takes bits away. With each function available and the theater running, ADV_CAN_SAVE
// alone is missing from the mask.
DWORD CTWork_Adventure::AvailableFunctions() const {
    DWORD mask =
        m_StartType == 0 ? (ADV_CAN_SAVE | ADV_CAN_LOAD | ADV_CAN_QUICK_SAVE | ADV_CAN_QUICK_LOAD) : 0;
    if (!m_Save.IsFunctionAvailable(ADV_FUNCTION_SAVE) || IsTaskAlive(m_Scene.theater)) mask &= ~ADV_CAN_SAVE;
    if (!m_Save.IsFunctionAvailable(ADV_FUNCTION_QUICK_SAVE)) mask &= ~ADV_CAN_QUICK_SAVE;
    if (!m_Save.IsFunctionAvailable(ADV_FUNCTION_LOAD)) mask &= ~ADV_CAN_LOAD;
    if (!m_Save.IsFunctionAvailable(ADV_FUNCTION_QUICK_LOAD)) mask &= ~ADV_CAN_QUICK_LOAD;
    return mask;
}

HRESULT CTWork_Adventure::SetFunctionAvailable(DWORD index, bool on) {
    if (index >= ADV_FUNCTION_COUNT) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : function %u", index);
    // Kept in m_Save, so the setting lasts beyond the bar: a living bar is updated at once, and a
    // later one gets the mask from CreateSystemTray.
    m_Save.SetFunctionAvailable(index, on);
    if (IsTaskAlive(m_Windows.systemTray))
        return SystemTraySetAvailableButtons(m_Windows.systemTray, AvailableFunctions());
    return S_OK;
}

// Gives the textures back for a while, to be fetched again by RestoreTextures. A forced release
// outranks plain calls: after ReleaseTextures(true) a RestoreTextures(false) fails with
// E_ADV_FORCED_RELEASE, and the textures stay released until RestoreTextures(true). The two flags
// change after the last step has succeeded.
HRESULT CTWork_Adventure::ReleaseTextures(bool forced) {
    if (m_Scene.releaseForced && !forced)
        return LogHr(E_ADV_FORCED_RELEASE, SRC_LOC, LOG_ERROR, u"error : a forced release is in effect");
    HRESULT hr = m_Scene.imageBuffer.InvalidatePages();
    if (SUCCEEDED(hr) && IsTaskAlive(m_Windows.message))
        hr = AdvWindow::TempReleaseTextures(m_Windows.message);
    if (SUCCEEDED(hr) && IsTaskAlive(m_Windows.systemTray))
        hr = SystemTrayTempReleaseTextures(m_Windows.systemTray);
    if (SUCCEEDED(hr) && m_Scene.videoTexture) hr = m_Scene.videoTexture->RequestTempRelease();
    if (SUCCEEDED(hr) && IsTaskAlive(m_Scene.object3D)) hr = ReleaseObjectTextures(m_Scene.object3D);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : texture release : hr=0x%08x", hr);
    m_Scene.texturesReleased = true;
    m_Scene.releaseForced = forced;
    return S_OK;
}

HRESULT CTWork_Adventure::RestoreTextures(bool forced) {
    if (m_Scene.releaseForced && !forced)
        return LogHr(E_ADV_FORCED_RELEASE, SRC_LOC, LOG_ERROR, u"error : a forced release is in effect");
    HRESULT hr = S_OK;
    if (IsTaskAlive(m_Windows.systemTray)) hr = SystemTrayRestoreTempReleasedTextures(m_Windows.systemTray);
    if (SUCCEEDED(hr) && IsTaskAlive(m_Windows.message))
        hr = AdvWindow::RestoreTempReleasedTextures(m_Windows.message);
    if (SUCCEEDED(hr) && m_Scene.videoTexture) hr = m_Scene.videoTexture->RestoreTempRelease();
    if (SUCCEEDED(hr)) hr = m_Scene.imageBuffer.RestorePages();
    if (SUCCEEDED(hr) && IsTaskAlive(m_Scene.object3D)) hr = RestoreObjectTextures(m_Scene.object3D);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : texture restore : hr=0x%08x", hr);
    m_Scene.texturesReleased = false;
    // Lifts the lock, so plain release and restore calls are accepted again.
    m_Scene.releaseForced = false;
    return S_OK;
}

// The windows that hiding takes away, in the order of shownBeforeHide; the message window (first)
// hides and shows through the window's own functions.
void CTWork_Adventure::InrShowWindows(bool show) {
    // The position in this array is the index into shownBeforeHide, so a window added or moved
    // here changes what that index means, and the message window must stay at 0.
    CTaskInfo* windows[] = {m_Windows.message, m_Windows.systemTray, m_Windows.waitIcon,
                            m_Windows.choice,  m_Windows.inquiry,    m_Windows.blockIndicator};
    for (size_t i = 0; i < std::size(windows); ++i) {
        // Written when hiding and merely read when showing. With the bar shown and the inquiry
        // window hidden beforehand, showing brings back the bar and leaves the inquiry window
        // hidden.
        if (!show) m_Windows.shownBeforeHide[i] = IsTaskAliveAndShown(windows[i]);
        if (!m_Windows.shownBeforeHide[i] || !windows[i]) continue;
        if (i == 0) {
            show ? AdvWindow::ShowWindow(windows[i], false) : AdvWindow::HideWindow(windows[i], false);
        } else {
            SetTaskShow(windows[i], show);
        }
    }
    m_Windows.hidden = !show;
}

HRESULT CTWork_Adventure::HideAllWindows() {
    // A second hide would record each window as not shown, and ShowAllWindows would then bring
    // nothing back.
    if (m_Windows.hidden) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : the windows are hidden already");
    SetScenarioStopped(true);
    SystemTraySetEnabled(m_Windows.systemTray, false);
    InrShowWindows(false);
    return S_OK;
}

// Brings back the windows alone. The scenario that HideAllWindows stopped and the bar it disabled
// stay so until the resuming state changes them.
HRESULT CTWork_Adventure::ShowAllWindows() {
    if (!m_Windows.hidden)
        return LogHr(E_FAIL, SRC_LOC, LOG_WARNING, u"warning : the windows are not hidden");
    InrShowWindows(true);
    return S_OK;
}

HRESULT CTWork_Adventure::RequestLeave() {
    m_Busy = true;
    if (m_Task) m_Task->SetMoveFunc(AdvLeaveStep, nullptr);
    return S_OK;
}

// Fills the hand-over record for a battle of the current party on side 0, under the player's
// control, against one enemy made from `presetName` on side 1, under the computer's. The scene is
// untouched here; AdvBattlePrepare takes it down. `resumeValue` travels in the record's result.
HRESULT CTWork_Adventure::PrepareBattle(LONG field, const WCHAR* presetName, LONG kindValue, LONG resumeValue) {
    if (!presetName) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : battle without a preset");
    // Emptied first so that nothing of an earlier battle or ranking is left in the shared record.
    m_HandOver.battleParam.Reset();
    if (const CBattleParam* global = GetGlobalBattleRanking()) m_HandOver.battleParam.CopyRankingFrom(global);
    for (DWORD i = 0; i < BATTLE_SIDE_MEMBERS; ++i)
        m_HandOver.battleParam.SetMember(0, i, g_StdPartyInfo.GetMember(i));
    CCharData* enemy = nullptr;
    HRESULT hr = ApplyCharacterPreset(presetName, &enemy);
    if (FAILED(hr) || !enemy)
        return LogHr(FAILED(hr) ? hr : E_FAIL, SRC_LOC, LOG_ERROR, u"error : battle preset \"%s\" : hr=0x%08x",
                     presetName, hr);
    enemy->SetArea(0);
    enemy->SetSide(1);
    hr = m_HandOver.battleParam.SetMember(1, 0, enemy);
    if (SUCCEEDED(hr)) hr = m_HandOver.battleParam.SetScriptName(u"BtlCom");
    if (SUCCEEDED(hr)) hr = m_HandOver.battleParam.SetMode(0, kindValue);
    if (SUCCEEDED(hr)) hr = m_HandOver.battleParam.SetActiveSide(0);
    if (SUCCEEDED(hr)) hr = m_HandOver.battleParam.SetField(field);
    if (SUCCEEDED(hr)) hr = m_HandOver.battleParam.SetSideControl(0, BATTLE_CONTROL_PLAYER);
    if (SUCCEEDED(hr)) hr = m_HandOver.battleParam.SetSideControl(1, BATTLE_CONTROL_COMPUTER);
    if (FAILED(hr)) {
        // The enemy was made for this battle alone.
        RemoveCharacterEntry(enemy);
        // The record may already hold the removed enemy as member 0 of side 1, so it is emptied
        // along with it.
        m_HandOver.battleParam.Reset();
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : battle on field %d : hr=0x%08x", field, hr);
    }
    m_HandOver.battleParam.SetExtra(0);
    // The command names no category: a won story battle enters table 0, which BattleRanking shows.
    m_HandOver.battleParam.SetRankingIndex(0);
    m_HandOver.battleParam.SetResult(resumeValue);
    m_Busy = true;
    Log(SRC_LOC, LOG_REPORT, u"adventure : battle against \"%s\" prepared", presetName);
    if (m_Task) m_Task->SetMoveFunc(AdvBattlePrepare, nullptr);
    return S_OK;
}

// Uses the same hand-over record as PrepareBattle, with the field and the rankings but no members
// or script. Preparing one therefore discards what was prepared for the other.
HRESULT CTWork_Adventure::PrepareRanking(LONG field, LONG resumeValue) {
    m_HandOver.battleParam.Reset();
    if (const CBattleParam* global = GetGlobalBattleRanking()) m_HandOver.battleParam.CopyRankingFrom(global);
    const HRESULT hr = m_HandOver.battleParam.SetField(field);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : ranking on field %d : hr=0x%08x", field, hr);
    // The command names no category: the story's battles enter theirs in table 0.
    m_HandOver.battleParam.SetRankingIndex(0);
    m_HandOver.battleParam.SetResult(resumeValue);
    m_Busy = true;
    if (m_Task) m_Task->SetMoveFunc(AdvRankingPrepare, nullptr);
    return S_OK;
}

HRESULT CTWork_Adventure::RequestGameMenu(DWORD mode, const WCHAR* characterName, ScriptCommandHandler handler,
                                          DWORD value) {
    m_HandOver.gameMenuMode = mode;
    m_HandOver.gameMenuCharName = characterName ? characterName : u"";
    // The handler and value belong to the command that asked for the menu, so that it can be taken
    // up again after the menu has closed.
    m_HandOver.resumeHandler = handler;
    m_HandOver.resumeValue = value;
    SetScenarioStopped(true);
    SystemTraySetEnabled(m_Windows.systemTray, false);
    if (m_Task) m_Task->SetMoveFunc(AdvGameMenuStep, nullptr);
    StopAutoSkipBySettings();
    return S_OK;
}

// Sets the running game aside in g_SparePrivateData and turns the current block into a new game
// that begins at `label`. The label is stored as the recovery name together with start mode 4, so
// the next SetUp finds it there. EndTutorial copies the spare block back. Nothing is stopped or
// changed when a name is empty or no save data is installed.
HRESULT CTWork_Adventure::StartTutorial(const WCHAR* file, const WCHAR* label) {
    if (!file || !label || !file[0] || !label[0])
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : the tutorial needs a file and a label");
    CLocalSavePrivateData* block = InrCurrentBlock();
    if (!block) return E_LOCAL_SAVE_NOT_SET;
    // Copied before the current block is reset: the names may point into the menu's result.
    const std::u16string fileName = file;
    const std::u16string labelName = label;
    SetScenarioStopped(true);
    SystemTraySetEnabled(m_Windows.systemTray, false);
    HRESULT hr = g_SparePrivateData.Init();
    // Comes before the copy, so that the state the running tasks still hold reaches the block and
    // is set aside with it.
    if (SUCCEEDED(hr) && g_pTaskController) hr = g_pTaskController->NotifySave();
    if (SUCCEEDED(hr)) hr = g_SparePrivateData.CopyFrom(block);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : setting the game aside : hr=0x%08x", hr);
    g_SparePrivateData.GetTextInfoPack().Reset();
    // Not earlier: it deletes the objects and clears the sub-animation's name, which the copy set
    // aside must still contain.
    TearDownScene();
    hr = block->Reset();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : new game for the tutorial : hr=0x%08x", hr);
    CLocalSceneParam& scene = block->GetSceneParam();
    block->GetAdvSaveData().startMode = 4;
    hr = scene.SetScenarioName(fileName.c_str());
    scene.SetScriptOffset(0);
    if (SUCCEEDED(hr)) hr = scene.SetRecoveryName(labelName.c_str());
    // The reset emptied the variables, so the tutorial gets the game's own values. What it changes
    // in them is dropped when EndTutorial restores the spare block.
    if (SUCCEEDED(hr)) hr = block->GetVariables().CopyFrom(&g_SparePrivateData.GetVariables());
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : tutorial start \"%s\" : hr=0x%08x", label, hr);
    Log(SRC_LOC, LOG_REPORT, u"adventure : tutorial \"%s\" at \"%s\"", fileName.c_str(), labelName.c_str());
    if (m_Task) m_Task->SetMoveFunc(AdvJumpRelease, nullptr);
    return S_OK;
}

// Throws the tutorial's state away and brings back the game set aside by StartTutorial, so it must
// follow a successful StartTutorial. The tasks are not asked to store anything here, because the
// block is about to be overwritten.
HRESULT CTWork_Adventure::EndTutorial() {
    CLocalSavePrivateData* block = InrCurrentBlock();
    if (!block) return E_LOCAL_SAVE_NOT_SET;
    SetScenarioStopped(true);
    SystemTraySetEnabled(m_Windows.systemTray, false);
    TearDownScene();
    // The sounds live in global managers that TearDownScene does not touch, so the tutorial's
    // would otherwise go on into the restored game.
    g_SndManager.DeleteAllObjects();
    g_SoundStack.ReleaseAll();
    const HRESULT hr = block->CopyFrom(&g_SparePrivateData);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : the game set aside : hr=0x%08x", hr);
    Log(SRC_LOC, LOG_REPORT, u"adventure : tutorial ended");
    if (m_Task) m_Task->SetMoveFunc(AdvTutorialRestart, nullptr);
    return S_OK;
}

HRESULT CTWork_Adventure::ReloadFromPrivateData() {
    auto* data = dynamic_cast<CLocalSaveData*>(GetLocalSaveData());
    if (!data) return LogHr(E_LOCAL_SAVE_NOT_SET, SRC_LOC, LOG_ERROR, u"error : roll-back without save data");
    // Storing has to come before the copy. The other way round, the tasks would write the present
    // scene over the one just taken from the recovery point.
    HRESULT hr = g_pTaskController ? g_pTaskController->NotifySave() : S_OK;
    if (SUCCEEDED(hr)) hr = data->GetCurrent().CopySceneFrom(&data->GetSet().GetBlock(ADV_ROLL_BACK_POINT));
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : roll-back to recovery point 2 : hr=0x%08x", hr);
    Log(SRC_LOC, LOG_REPORT, u"adventure : roll-back to \"%s\"", data->GetCurrent().GetSceneParam().GetRecoveryName());
    InrRestart();
    return S_OK;
}

HRESULT CTWork_Adventure::RestoreRecoveryPoint3AndRestart() {
    auto* data = dynamic_cast<CLocalSaveData*>(GetLocalSaveData());
    // Missing save data becomes an error code here, so `data` is not null in the lines after the
    // check.
    const HRESULT hr = data ? data->RestoreRecoveryPoint3() : E_LOCAL_SAVE_NOT_SET;
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : recovery point 3 : hr=0x%08x", hr);
    Log(SRC_LOC, LOG_REPORT, u"adventure : recovery point 3 restored at \"%s\"",
        data->GetCurrent().GetSceneParam().GetRecoveryName());
    InrRestart();
    return S_OK;
}

void CTWork_Adventure::EndScenario() {
    EndTask(m_ScenarioTask);
}

// Ends the scenario before the restart state is installed, so that the old script runs no more
// commands on the block that was just restored.
void CTWork_Adventure::InrRestart() {
    m_Busy = true;
    EndScenario();
    if (m_Task) m_Task->SetMoveFunc(AdvRestartPart, nullptr);
}

HRESULT CTWork_Adventure::SetTextMode(BYTE mode) {
    if (mode > 1) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : text mode %u", static_cast<DWORD>(mode));
    m_Save.textMode = mode;
    return S_OK;
}

HRESULT CreateAdventureTask(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, const SAdvStartParams* start) {
    SChildTaskDesc desc;
    desc.what = u"adventure task";
    desc.parent = parent;
    desc.movePriority = movePriority;
    // A placeholder until SetUp installs the first real state. SetUp runs after the task exists
    // because it creates children under it.
    desc.move = TaskDoneFunc;
    SChildTask<CTWork_Adventure> made;
    HRESULT hr = CreateChildTask<CTWork_Adventure>(SRC_LOC, slot, desc, &made, [](CTaskInfo* task, CTWork_Adventure*) {
        task->SetStateFlags(0);
        return S_OK;
    });
    // A failed creation gives E_FAIL, whatever its cause. A failure in SetUp keeps its own code,
    // and the half-started task is ended.
    if (FAILED(hr)) return E_FAIL;
    hr = made.work->SetUp(made.task, start);
    if (FAILED(hr)) {
        Log(SRC_LOC, LOG_ERROR, u"error : the adventure does not start : hr=0x%08x", hr);
        EndTask(*slot);
        return hr;
    }
    return S_OK;
}

HRESULT GetAdventureWork(CTaskInfo* scenarioTask, SAdvHandlerContext* out) {
    // Cleared before any check, so that a caller that ignores the error finds null pointers and
    // not old ones.
    if (out) *out = SAdvHandlerContext{};
    if (!scenarioTask || !out) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CTWork_Scenario* scenario = nullptr;
    const HRESULT hr = GetScenarioWork(scenarioTask, &scenario);
    if (FAILED(hr)) return hr;
    // Null when the scenario belongs to something other than an adventure, which makes a handler
    // called from there fail cleanly.
    auto* adventure = dynamic_cast<CTWork_Adventure*>(scenario->GetOwner());
    if (!adventure) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    *out = {scenario, &scenario->GetParamAccess(), adventure};
    return S_OK;
}

HRESULT GetAdventureWorkOf(CTaskInfo* task, CTWork_Adventure** out) {
    const HRESULT hr = GetTaskWorkAs(task, out);
    // S_FALSE counts as success for FAILED, so without this a task that has no work would pass the
    // callers' checks with no usable pointer.
    if (hr == S_FALSE) return LogHr(E_TASK_NO_WORK, SRC_LOC, LOG_ERROR, u"error");
    return hr;
}

int AdvMessage(CTaskInfo* task, DWORD msg, DWORD_PTR arg) {
    CTWork_Adventure* work = nullptr;
    // Other messages are answered before the work is looked up, so they cause no error report on a
    // task without one.
    if (msg != 7 && msg != 10 && msg != TASKMSG_RESULT) return 0;
    if (FAILED(GetAdventureWorkOf(task, &work))) return 0;
    switch (msg) {
    case 7:
        // S_OK becomes 0 and a failure becomes a negative number, so the sender can tell that the
        // state was not stored.
        return work->StoreStateForSave();
    case 10:
        if (IsTaskAlive(work->Windows().message)) AdvWindow::RefreshTextStyle(work->Windows().message);
        return 0;
    default:
        if (!arg) {
            Log(SRC_LOC, LOG_ERROR, u"error : message 16 without a result");
            return 0;
        }
        return OnChildResult(work, arg);
    }
}

}  // namespace AdvPart
