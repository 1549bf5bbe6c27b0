/*
 * Runs the title screen as a child task and turns the player's choice into the next state of the
 * root task. StartTitlePart creates the child, whose Update steps two linked state machines each
 * frame: the main one for intro, menu and leaving, and one that loads and uncovers the 3D
 * background. They meet at TITLE_BG_READY, which the main one waits for before asking for
 * TITLE_BG_SHOW. Menu buttons report through TitleItemProc to OnNotify, which changes the main
 * phase or stores a result. After the closing fade the result is sent to OnTitlePartMessage, which
 * picks the state to follow.
 */
#include "Game/TitlePart/TitlePart.h"

#include <algorithm>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Common/EffectControl/Fade.h"
#include "Common/Initial/StartupChain.h"
#include "Common/SaveControl/GlobalSave.h"
#include "Common/SaveControl/LocalSaveSlot.h"
#include "Common/SettingScreen/ConfigMode.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundRequest.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/Tasks/WaitScreen.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/Utilitys/DataEntry.h"
#include "Game/AppendixPart/AppendixPart.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/GameMenu/MenuBg.h"
#include "Lib/app/ExitError.h"
#include "Lib/app/File.h"
#include "Lib/dx/InputActions.h"
#include "Platform/win/WinFile.h"

using GsUIF::CItem;
using GsUIF::SUIFItemDesc;
using GsUIF::SUIFNotify;

namespace {

constexpr const WCHAR* kArchive = u"gd.arc";
constexpr const WCHAR* kImageName = u"title.vyk";
constexpr const WCHAR* kSceneName = u"汎用背景.vgs";
constexpr const WCHAR* kExtraBattleScenario = u"ExtraBattle";
constexpr const WCHAR* kExtraBattleLabel = u"_begin";
constexpr HRESULT E_TITLE_IMAGE_COUNT = MakeHr(0x8007049C);
constexpr DWORD kBgmFadeMs = 500;
constexpr DWORD kOpenFadeMs = 1000;
constexpr DWORD kCloseFadeMs = 500;
// Used three times in a row: the least wait before the background appears, the fade of the picture
// and the pause before the menu.
constexpr DWORD kIntroStepMs = 500;
constexpr DWORD kMenuFadeMs = 200;
constexpr DWORD kCoverMs = 500;
constexpr DWORD kLoadSlots = 100;
// The rectangles exclude their right and bottom edges: 801 - 1 by 1023 - 423 is 800 x 600, the
// whole screen.
constexpr RECT kPicture = {1, 423, 801, 1023};
constexpr RECT kLogo = {206, 1, 631, 298};
constexpr INT kLogoX = 26, kLogoY = 112;
constexpr SSpritePart kFrame = {0, 0, 1, 187, 193, 30, 0};
// The glow is 204 x 42 and the button 193 x 30, so with the offsets -5 and -6 it reaches 5 beyond
// the left edge and 6 beyond the other three.
constexpr RECT kGlow = {1, 218, 205, 260};
constexpr INT kGlowX = -5, kGlowY = -6;
constexpr RECT kScreen = {0, 0, 800, 600};

// The three states share one label picture; what tells them apart on screen is the glow. labelY is
// the label's top in the title image, so the first button shows the 193 x 30 piece at (1, 1).
constexpr STitleButtonDesc InrButton(INT x, INT y, INT labelY) {
    const SSpritePart label = {0, 0, 1, labelY, 193, 30, 0};
    return {x, y, 193, 30, {label, label, label}};
}

CTWork_Title* InrTitle(CTaskInfo* task) {
    CTWork_Title* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return nullptr;
    return work;
}

STaskResult TitleMoveFunc(CTaskInfo* task) {
    CTWork_Title* work = InrTitle(task);
    if (!work) return TASK_ERROR;
    // A failure here is reported as an exit error, whereas a failed draw is only logged and the
    // task goes on.
    const HRESULT hr = work->Update(GetFrameInput().gameDelta);
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    return TASK_DONE;
}

STaskResult TitleDrawFunc(CTaskInfo* task) {
    CTWork_Title* work = InrTitle(task);
    if (!work) return TASK_ERROR;
    // A failed BeginScene (a lost device) simply leaves the frame undrawn.
    const HRESULT hr = g_Graphics.DrawScene([work] { return work->Draw(); });
    if (FAILED(hr)) LogHr(hr, SRC_LOC, LOG_ERROR, u"error : title draw : hr=0x%08x", hr);
    return TASK_DONE;
}

bool TitleLostDeviceFunc(CTaskInfo*) {
    return true;
}

// A device reset loses render states and viewport, so both are set again before the next draw.
bool TitleResetDeviceFunc(CTaskInfo*) {
    g_Graphics.ApplyDefaultStates();
    g_Graphics.ResetViewport();
    return true;
}

int TitleItemProc(CItem* item, DWORD message, void* parameter, void* user) {
    auto* work = static_cast<CTWork_Title*>(user);
    if (!work) return GsUIF::DefaultItemProc(item, message, parameter, user);
    // Focus offered to the root is passed to button 0, the first of the menu, before the default
    // handling sees the offer.
    if (message == GsUIF::UIF_MSG_FOCUS_OFFER && parameter) {
        if (work->m_Buttons[0].item)
            static_cast<GsUIF::SUIFFocusOffer*>(parameter)->target = work->m_Buttons[0].item;
        return GsUIF::DefaultItemProc(item, message, parameter, user);
    }
    if (message == GsUIF::UIF_MSG_NOTIFY && parameter) {
        const auto* notify = static_cast<const SUIFNotify*>(parameter);
        // Only direct children, the buttons, are passed on; other notifications take the default
        // way.
        if (notify->sender && notify->sender->GetParent() == item) return work->OnNotify(notify);
    }
    return GsUIF::DefaultItemProc(item, message, parameter, user);
}

CTWork_TitlePart* InrPart(CTaskInfo* task) {
    CTWork_TitlePart* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return nullptr;
    return work;
}

}  // namespace

// The index is the button's id throughout: it selects the entry of m_Buttons, the result in
// OnButtonActivated and the partner in the other column, i + 4. Entries 0 to 3 are the left
// column, 4 to 7 the right. Reordering them means changing those places too.
const STitleButtonDesc TITLE_BUTTONS_DESC[TITLE_BUTTONS] = {
    InrButton(139, 427, 1),  InrButton(139, 457, 32),  InrButton(139, 487, 340), InrButton(139, 517, 63),
    InrButton(338, 427, 94), InrButton(338, 457, 125), InrButton(338, 487, 156), InrButton(338, 517, 371),
};

// ---- the title task

CTWork_Title::~CTWork_Title() {
    // The items carry this object as user data, so they go before anything they could reach. Only
    // the root is deleted, as the buttons were created as its children.
    if (m_pRoot) g_UIControl.DeleteItem(m_pRoot);
    m_pRoot = nullptr;
    m_Scene.Unload();
    // The texture has an image of m_Images as its source, so it is released before the images.
    if (m_pTexture) g_Graphics.ReleaseTexture(m_pTexture);
    m_pTexture = nullptr;
    m_Images.Release();
    m_Sprite.Release();
}

// Puts the real functions in place of the do-nothing ones CreateTitleTask starts with. The main
// phase leaves its start value only if the sprite could be created.
HRESULT CTWork_Title::Setup(CTaskInfo* task) {
    m_pTask = task;
    task->SetMoveFunc(TitleMoveFunc, nullptr);
    task->SetDrawFunc(TitleDrawFunc, nullptr);
    task->SetLostDeviceFunc(TitleLostDeviceFunc);
    task->SetResetDeviceFunc(TitleResetDeviceFunc);
    m_BgShown = false;
    m_TexturesCreated = false;
    m_PictureAlpha = m_MenuAlpha = 0;
    m_MenuScaleX = m_MenuScaleY = 0.0f;
    m_Cover = 0;
    m_Bgm = TITLE_BGM;
    const HRESULT hr = m_Sprite.Create(TITLE_SPRITE_QUADS);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : title sprite : hr=0x%08x", hr);
    m_Phase = TITLE_PHASE_STOP_BGM;
    m_BgPhase = TITLE_BG_NONE;
    return S_OK;
}

// The main machine runs first so that a background phase it sets is carried out in the same call:
// TITLE_BG_LOAD set at the end of the opening fade loads the scene at once. An error in either
// stops the rest of the frame.
HRESULT CTWork_Title::Update(DWORD ms) {
    HRESULT hr = InrRunMain(ms);
    if (SUCCEEDED(hr)) hr = InrRunBackground(ms);
    if (SUCCEEDED(hr) && m_TexturesCreated) hr = m_Scene.UpdateMotion(static_cast<INT>(ms));
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : title phase %u/%u : hr=0x%08x", m_Phase, m_BgPhase,
                     hr);
    m_Blink.Advance(ms);
    return S_OK;
}

// Besides answering, it records in m_Activation how the player skipped: 0 by key, 1 by mouse.
// TITLE_PHASE_READY later reads this to decide whether a button gets the focus. With interface
// animation switched off it answers true without touching the record, so the intro is skipped at
// its first check.
bool CTWork_Title::IsSkipRequested() {
    if (!g_SystemInf.IsInterfaceAnimation()) return true;
    const STaskFrameInput& input = GetFrameInput();
    if (input.IsPressed(INPUT_DECIDE | INPUT_CANCEL) || input.IsDown(INPUT_FAST_FORWARD)) {
        m_Activation = 0;
        return true;
    }
    if (input.IsPressed(INPUT_LEFT_CLICK | INPUT_RIGHT_CLICK)) {
        m_Activation = 1;
        return true;
    }
    return false;
}

HRESULT CTWork_Title::InrLoadImage() {
    CPartialFile file;
    HRESULT hr = OpenDataEntry(&file, kArchive, kImageName);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : title : %s in %s : hr=0x%08x", kImageName, kArchive,
                     hr);
    hr = m_Images.LoadFromFile(&file, kImageName, nullptr, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : title : %s : hr=0x%08x", kImageName, hr);
    // Every piece the title draws is cut from one texture, so a file with another number of images
    // is refused.
    if (m_Images.GetCount() != 1) {
        return LogHr(E_TITLE_IMAGE_COUNT, SRC_LOC, LOG_ERROR, u"error : title : %s holds %u images, not one",
                     kImageName, m_Images.GetCount());
    }
    CSTexture* image = m_Images.GetAt(0);
    // Releases the texture of an earlier run, so loading again does not leave it behind.
    if (m_pTexture) g_Graphics.ReleaseTexture(m_pTexture);
    m_pTexture = nullptr;
    hr = g_Graphics.CreateTexture(&m_pTexture, image->GetSize(), 1, 0, false, nullptr);
    // The texture keeps referring to the image, which is why m_Images is a member and not a local.
    if (SUCCEEDED(hr)) hr = m_pTexture->SetSource(image);
    if (SUCCEEDED(hr)) hr = m_pTexture->Upload(true);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : title : %s texture : hr=0x%08x", kImageName, hr);
    return S_OK;
}

// Opening and closing fade share m_pFadeTask, so the phases can ask one place whether a fade is
// running. The priority is taken relative to the title's own draw priority.
HRESULT CTWork_Title::InrStartFade(bool fadeIn, DWORD duration) {
    return StartFade(&m_pFadeTask, m_pTask, duration, 0, fadeIn, 0, 0,
                     m_pTask->GetDrPrio() + TITLE_FADE_PRIORITY_OFFSET);
}

// Nothing is sent yet: TITLE_PHASE_LEAVE starts the closing fade, and TITLE_PHASE_CLOSE sends the
// result once the fade is over.
void CTWork_Title::InrSetResult(DWORD result) {
    m_Result = result;
    m_Phase = TITLE_PHASE_LEAVE;
}

// Handles one phase per call. A phase that fails keeps its number and returns the error; phases 3,
// 8 and 13 only let a frame pass between two steps.
HRESULT CTWork_Title::InrRunMain(DWORD ms) {
    HRESULT hr = S_OK;
    switch (m_Phase) {
        case TITLE_PHASE_NONE:
            break;
        case TITLE_PHASE_STOP_BGM:
            StopOtherBgm(m_Bgm, kBgmFadeMs);
            m_Phase = TITLE_PHASE_LOAD_IMAGE;
            break;
        case TITLE_PHASE_LOAD_IMAGE:
            hr = InrLoadImage();
            if (SUCCEEDED(hr)) m_Phase = 3;
            break;
        case 3:
            m_Phase = TITLE_PHASE_CLOSE_WAIT_SCREEN;
            break;
        case TITLE_PHASE_CLOSE_WAIT_SCREEN:
            hr = HideWaitScreen(false);
            if (hr == E_TASK_NO_WORK) hr = S_OK;  // no wait screen: nothing to close
            if (SUCCEEDED(hr)) m_Phase = TITLE_PHASE_WAIT_SCREEN;
            break;
        case TITLE_PHASE_WAIT_SCREEN:
            // The opening fade starts only once the wait screen has gone, so none of it runs
            // behind that screen.
            if (IsWaitScreenShown()) break;
            hr = InrStartFade(true, kOpenFadeMs);
            if (SUCCEEDED(hr)) m_Phase = TITLE_PHASE_SHOW;
            break;
        case TITLE_PHASE_SHOW:
            if (IsSkipRequested()) {
                m_Phase = TITLE_PHASE_SKIP;
                break;
            }
            ShowTask(m_pTask);
            Log(SRC_LOC, LOG_REPORT, u"title : shown");
            m_Phase = TITLE_PHASE_FADE_IN;
            break;
        case TITLE_PHASE_FADE_IN:
            if (IsSkipRequested()) {
                m_Phase = TITLE_PHASE_SKIP;
                break;
            }
            // Loading the scene is held back until the fade has finished.
            if (IsFadeRunning(m_pFadeTask)) break;
            m_BgPhase = TITLE_BG_LOAD;
            m_MenuTimer = 0;
            m_Phase = 8;
            break;
        case 8:
            m_Phase = IsSkipRequested() ? TITLE_PHASE_SKIP : TITLE_PHASE_BACKGROUND;
            break;
        case TITLE_PHASE_BACKGROUND:
            if (IsSkipRequested()) {
                m_Phase = TITLE_PHASE_SKIP;
                break;
            }
            // The timer stops at 500, so a slow load just prolongs this phase. Both conditions are
            // needed: the wait must be over and the background ready. Music and background then
            // start in the same frame.
            m_MenuTimer = std::min(m_MenuTimer + ms, kIntroStepMs);
            if (m_MenuTimer >= kIntroStepMs && m_BgPhase == TITLE_BG_READY) {
                m_MenuTimer = 0;
                m_BgPhase = TITLE_BG_SHOW;
                ControlBgm(SOUND_OP_PLAY, m_Bgm, true, 0, 255);
                m_Phase = TITLE_PHASE_PICTURE;
            }
            break;
        case TITLE_PHASE_PICTURE:
            if (IsSkipRequested()) {
                m_Phase = TITLE_PHASE_SKIP;
                break;
            }
            m_MenuTimer += ms;
            // Rises in step with the time: at 250 ms it is 250 * 255 / 500 = 127. The cap keeps a
            // long frame from going beyond 255.
            m_PictureAlpha =
                static_cast<WORD>(std::min<DWORD>(m_MenuTimer, kIntroStepMs) * 255 / kIntroStepMs);
            if (m_MenuTimer >= kIntroStepMs) {
                m_PictureAlpha = 255;
                m_MenuTimer = 0;
                m_Phase = TITLE_PHASE_PAUSE;
            }
            break;
        case TITLE_PHASE_PAUSE:
            if (IsSkipRequested()) {
                m_Phase = TITLE_PHASE_SKIP;
                break;
            }
            m_MenuTimer += ms;
            if (m_MenuTimer >= kIntroStepMs) {
                m_MenuTimer = 0;
                m_Phase = TITLE_PHASE_MENU;
            }
            break;
        case TITLE_PHASE_MENU:
            if (IsSkipRequested()) {
                m_Phase = TITLE_PHASE_SKIP;
                break;
            }
            m_MenuScaleX = m_MenuScaleY = 1.0f;
            m_MenuTimer = 0;
            m_MenuAlpha = 0;
            // The menu is created with its root disabled and an alpha of 0, so it fades in without
            // reacting to input until TITLE_PHASE_READY enables it.
            hr = CreateMenu();
            if (SUCCEEDED(hr)) m_Phase = 13;
            break;
        case 13:
            m_Phase = IsSkipRequested() ? TITLE_PHASE_SKIP : TITLE_PHASE_MENU_FADE;
            break;
        case TITLE_PHASE_MENU_FADE:
            if (IsSkipRequested()) {
                m_Phase = TITLE_PHASE_SKIP;
                break;
            }
            m_MenuTimer = std::min(m_MenuTimer + ms, kMenuFadeMs);
            // At 100 ms the alpha is 100 * 255 / 200 = 127.
            m_MenuAlpha = static_cast<WORD>(m_MenuTimer * 255 / kMenuFadeMs);
            if (m_MenuTimer >= kMenuFadeMs) m_Phase = TITLE_PHASE_READY;
            break;
        case TITLE_PHASE_SKIP:
            // If the background is not up yet, the half-built title is hidden;
            // TITLE_PHASE_SKIP_WAIT shows it again when everything is there.
            if (!m_BgShown) HideTask(m_pTask);
            // A skip after the background has appeared finds the music already playing and must
            // not start it again.
            if (!IsBgmPlaying(m_Bgm)) ControlBgm(SOUND_OP_PLAY, m_Bgm, true, 0, 255);
            m_Phase = TITLE_PHASE_SKIP_WAIT;
            break;
        case TITLE_PHASE_SKIP_WAIT:
            // A skip before the opening fade ended finds no load started, so it is started here;
            // otherwise the wait below would not end.
            if (m_BgPhase == TITLE_BG_NONE) m_BgPhase = TITLE_BG_LOAD;
            // Stays in this phase until the scene is ready. If the background is already shown,
            // its own uncovering is left alone and only the menu is completed.
            if (!m_BgShown) {
                if (m_BgPhase != TITLE_BG_READY) break;
                m_BgPhase = TITLE_BG_SHOW;
            }
            m_MenuScaleX = m_MenuScaleY = 1.0f;
            m_PictureAlpha = m_MenuAlpha = 255;
            // The skipped phases may have created the menu already; CreateMenu deletes the old one
            // first.
            hr = CreateMenu();
            if (FAILED(hr)) break;
            ShowTask(m_pTask);
            m_Phase = TITLE_PHASE_READY;
            break;
        case TITLE_PHASE_IDLE: {
            // While a modal task such as the load or settings screen runs, the shortcut keys are
            // ignored.
            if (IsModalTaskRunning()) break;
            const STaskFrameInput& input = GetFrameInput();
            if (input.IsPressed(INPUT_LOAD)) {
                m_Activation = 0;
                // The root is disabled so that no button can be activated while the other screen
                // is being opened; TITLE_PHASE_READY enables it again.
                if (m_pRoot) m_pRoot->Enable(false);
                PlaySystemSe(SYSTEM_SE_DECIDE);
                m_Phase = TITLE_PHASE_LOAD_STEP;
            } else if (input.IsPressed(INPUT_SETTINGS)) {
                m_Activation = 0;
                if (m_pRoot) m_pRoot->Enable(false);
                PlaySystemSe(SYSTEM_SE_DECIDE);
                RequestZeroFrameDelta();
                m_Phase = TITLE_PHASE_SETTINGS;
            }
            break;
        }
        case TITLE_PHASE_READY: {
            if (m_pRoot) m_pRoot->Enable(true);
            // Only keyboard use gets a starting focus: button 1, load, if any of the slots 1 to
            // 100 has a file, else button 0, new game. The search ends at the first file found.
            // Since this phase is also entered on return from another screen, the focus is chosen
            // afresh each time.
            if (!m_Activation) {
                bool saved = false;
                for (DWORD slot = 1; slot <= kLoadSlots && !saved; ++slot)
                    saved = GetLocalSaveFileAttributes(slot) != INVALID_FILE_ATTRIBUTES;
                const STitleButton& focus = m_Buttons[saved ? 1 : 0];
                if (focus.item) focus.item->SetFocus(0);
            }
            Log(SRC_LOC, LOG_REPORT, u"title : menu ready : %u buttons, focus %d", m_ButtonCount,
                m_Buttons[1].item && m_Buttons[1].item->HasFocus()   ? 1
                : m_Buttons[0].item && m_Buttons[0].item->HasFocus() ? 0
                                                                     : -1);
            m_Phase = TITLE_PHASE_IDLE;
            break;
        }
        case TITLE_PHASE_LOAD_STEP:
            m_Phase = TITLE_PHASE_OPEN_LOAD;
            break;
        case TITLE_PHASE_OPEN_LOAD:
            // Reset at every opening, because the next phase reads the window's answer from the
            // same structure. It must stay a member: the window gets its address and that of
            // m_Activation.
            m_LoadParam = {};
            m_LoadParam.mode = SAVE_WINDOW_LOAD;
            m_LoadParam.slot = 0;
            m_LoadParam.flags = 0x11;
            m_LoadParam.inputFlag = &m_Activation;
            hr = OpenSaveDataWindow(&m_LoadParam);
            if (SUCCEEDED(hr)) {
                Log(SRC_LOC, LOG_REPORT, u"title : load screen opened");
                m_Phase = TITLE_PHASE_LOAD_CLOSED;
            }
            break;
        case TITLE_PHASE_LOAD_CLOSED: {
            // The answer is taken without asking whether the window is still open, so this phase
            // must not run before it has closed. A negative slot, or a mode other than loading,
            // means nothing was chosen and leads back to the menu.
            const INT slot = m_LoadParam.mode == SAVE_WINDOW_LOAD ? m_LoadParam.slot : -1;
            Log(SRC_LOC, LOG_REPORT, u"title : load screen closed : slot %d", slot);
            if (slot < 0) {
                m_Phase = TITLE_PHASE_READY;
                break;
            }
            m_Slot = static_cast<DWORD>(slot);
            InrSetResult(TITLE_RESULT_LOAD);
            break;
        }
        case TITLE_PHASE_SETTINGS:
            hr = OpenConfigMode(&m_Activation);
            if (SUCCEEDED(hr)) {
                Log(SRC_LOC, LOG_REPORT, u"title : settings opened");
                RequestZeroFrameDelta();
                m_Phase = TITLE_PHASE_READY;
            }
            break;
        case TITLE_PHASE_LEAVE:
            ControlBgm(SOUND_OP_STOP, m_Bgm, false, kBgmFadeMs, 0);
            hr = InrStartFade(false, kCloseFadeMs);
            if (SUCCEEDED(hr)) m_Phase = TITLE_PHASE_CLOSE;
            break;
        case TITLE_PHASE_CLOSE: {
            // A skip replaces the running fade by one of length 0. The phase then still waits
            // until no fade runs, so the result is sent from one place only.
            if (IsFadeRunning(m_pFadeTask) && IsSkipRequested()) {
                Log(SRC_LOC, LOG_REPORT, u"title : closing fade cut short");
                hr = InrStartFade(false, 0);
            }
            if (FAILED(hr) || IsFadeRunning(m_pFadeTask)) break;
            m_BgShown = false;
            HideTask(m_pTask);
            m_pTask->End();
            // The message lies on the stack, so the receiver must take what it needs during the
            // call. The value is the slot for a load and 0 for the other results.
            STaskResultMsg result{m_pTask, m_Result, m_Result == TITLE_RESULT_LOAD ? m_Slot : 0};
            Log(SRC_LOC, LOG_REPORT, u"title : result %u, value %u", result.code, result.value);
            m_Phase = TITLE_PHASE_NONE;
            m_pTask->SendMessageToParent(TASKMSG_RESULT, reinterpret_cast<DWORD_PTR>(&result));
            break;
        }
        default:
            // 19 to 22 and 26 to 28 have no handler.
            if (m_Phase >= TITLE_MAIN_PHASES)
                hr = LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : title phase %u", m_Phase);
            break;
    }
    return hr;
}

// Loads the scene in steps, then holds at TITLE_BG_READY until the main machine asks for the
// showing. After uncovering it returns to TITLE_BG_READY; by then m_BgShown is set, so no second
// showing is requested.
HRESULT CTWork_Title::InrRunBackground(DWORD ms) {
    HRESULT hr = S_OK;
    switch (m_BgPhase) {
        case TITLE_BG_LOAD:
            g_Graphics.ApplyDefaultStates();
            g_Graphics.ResetViewport();
            g_Graphics.EnableMultiSampleAntiAlias(true);
            hr = m_Scene.Load(kArchive, kSceneName, g_Graphics.IsHardwareVertexProcessing(), false);
            if (FAILED(hr))
                return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : title : %s : hr=0x%08x", kSceneName, hr);
            m_Scene.SetScreenSize(800, 600);
            m_Scene.SetBloomTargets(&g_BloomTexture[0], &g_BloomTexture[1]);
            m_BgTimer = 0;
            m_Cover = 255;
            m_BgPhase = TITLE_BG_TEXTURES;
            break;
        case TITLE_BG_TEXTURES:
            // A false answer with a good hr only means that loading goes on; the same phase is
            // tried again in the next frame.
            if (!m_Scene.IsTextureLoadDone(&hr)) {
                if (FAILED(hr))
                    LogHr(hr, SRC_LOC, LOG_ERROR, u"error : title : %s textures : hr=0x%08x", kSceneName, hr);
                return hr;
            }
            if (FAILED(hr))
                return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : title : %s textures : hr=0x%08x", kSceneName,
                             hr);
            m_TexturesCreated = true;
            hr = m_Scene.CreateTextures();
            if (FAILED(hr))
                return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : title : %s textures : hr=0x%08x", kSceneName,
                             hr);
            m_Scene.Prepare();
            Log(SRC_LOC, LOG_REPORT, u"title : 3D background loaded");
            m_BgPhase = 3;
            break;
        case 3:
        case 6:
            m_BgPhase = TITLE_BG_READY;
            break;
        case TITLE_BG_SHOW:
            // The cover starts opaque in the frame the scene first becomes visible, so the scene
            // emerges from it instead of popping up.
            m_BgTimer = 0;
            m_Cover = 255;
            m_BgShown = true;
            SetMenuBgCamera(&m_Scene);
            m_BgPhase = TITLE_BG_UNCOVER;
            break;
        case TITLE_BG_UNCOVER:
            if (IsSkipRequested()) m_BgTimer = kCoverMs;
            // Capping the timer at 500 keeps the cover within 0 to 255. At 100 ms it is 255 - 100
            // * 255 / 500 = 204.
            m_BgTimer = std::min(m_BgTimer + ms, kCoverMs);
            m_Cover = 255 - m_BgTimer * 255 / kCoverMs;
            if (m_BgTimer >= kCoverMs) m_BgPhase = 6;
            break;
        default:
            if (m_BgPhase >= TITLE_BG_PHASES)
                return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : title background phase %u",
                             m_BgPhase);
            break;
    }
    return hr;
}

// Builds the menu from nothing each time, so it can be called again after a skip. If a button
// fails, the root stays in m_pRoot and is deleted by the next call or the destructor.
HRESULT CTWork_Title::CreateMenu() {
    if (m_pRoot) g_UIControl.DeleteItem(m_pRoot);
    m_pRoot = nullptr;
    m_ButtonCount = 0;
    // The old item pointers died with the root; clearing them keeps drawing and OnNotify from
    // using them.
    for (STitleButton& button : m_Buttons)
        button = STitleButton{};
    SUIFItemDesc root{};
    root.id = TITLE_ROOT_ID;
    root.flags = 4;
    root.width = 800;
    root.height = 600;
    root.linkUp = root.linkLeft = GsUIF::UIF_LINK_PREVIOUS;
    root.linkDown = root.linkRight = GsUIF::UIF_LINK_NEXT;
    HRESULT hr = g_UIControl.CreateItem(&m_pRoot, nullptr, u"Item", &root, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : title menu : hr=0x%08x", hr);
    m_pRoot->SetProcedure(TitleItemProc);
    m_pRoot->SetUserData(this);
    m_pRoot->SetInputLevel(g_UIControl.GetInputLevel(0));
    m_pRoot->Enable(false);
    const DWORD flags = GetCompletionFlags();
    for (DWORD i = 0; i < TITLE_BUTTONS; ++i) {
        // Without that bit the last entry keeps a null item, which is why the other loops over the
        // buttons test the item.
        if (i == 7 && !(flags & TITLE_EXTRA_BATTLE_BIT)) continue;
        STitleButton& button = m_Buttons[i];
        // Buttons 4 to 6 are grey as long as no completion flag is set at all. They still take the
        // focus; the refusal happens in OnNotify.
        button.disabled = i >= 4 && i <= 6 ? flags == 0 : false;
        button.labels = TITLE_BUTTONS_DESC[i].labels;
        const STitleButtonDesc& place = TITLE_BUTTONS_DESC[i];
        SUIFItemDesc desc{};
        desc.id = static_cast<WORD>(i);
        desc.flags = 5;
        desc.x = place.x;
        desc.y = place.y;
        desc.width = place.width;
        desc.height = place.height;
        desc.linkUp = GsUIF::UIF_LINK_PREVIOUS;
        desc.linkDown = GsUIF::UIF_LINK_NEXT;
        desc.linkLeft = desc.linkRight = GsUIF::UIF_LINK_STAY;
        hr = g_UIControl.CreateItem(&button.item, m_pRoot, u"Button", &desc, nullptr);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : title button %u : hr=0x%08x", i, hr);
        ++m_ButtonCount;
    }
    // Across the columns: new game and the gallery, load and recollection, settings and music,
    // quit and the extra battle.
    for (DWORD row = 0; row < 4; ++row) {
        CItem* left = m_Buttons[row].item;
        CItem* right = m_Buttons[row + 4].item;
        if (!left || !right) continue;
        left->SetLinkLeft(row + 4);
        left->SetLinkRight(row + 4);
        right->SetLinkLeft(row);
        right->SetLinkRight(row);
    }
    Log(SRC_LOC, LOG_REPORT, u"title : menu of %u buttons, completion flags 0x%08x", m_ButtonCount, flags);
    return S_OK;
}

int CTWork_Title::OnNotify(const SUIFNotify* notify) {
    const WORD id = notify->sender->GetDesc().id;
    // The id alone is not trusted as an index: it must be in range and the entry must hold this
    // very sender.
    if (id >= TITLE_BUTTONS || m_Buttons[id].item != notify->sender) return 0;
    STitleButton& button = m_Buttons[id];
    switch (notify->code) {
        case 1:
            button.state = 0;
            break;
        case GsUIF::UIF_NOTIFY_FOCUS_POINTER:
        case GsUIF::UIF_NOTIFY_FOCUS_KEY:
            m_Activation = 0;
            // Each change of state sets the blink to the same point, so the glow of a newly
            // focused button starts at the same brightness. State 0 is idle, 1 focused and 2
            // pressed.
            m_Blink.SetPhase(0.5f);
            button.state = 1;
            PlaySystemSe(SYSTEM_SE_FOCUS);
            Log(SRC_LOC, LOG_REPORT, u"title : focus on button %u", static_cast<DWORD>(id));
            break;
        case GsUIF::UIF_NOTIFY_PRESSED:
            button.state = 2;
            m_Blink.SetPhase(0.5f);
            break;
        case GsUIF::UIF_NOTIFY_LEFT_PRESSED:
            button.state = 1;
            m_Blink.SetPhase(0.5f);
            break;
        case GsUIF::UIF_NOTIFY_FOCUS_LOST:
            button.state = 0;
            m_Blink.SetPhase(0.5f);
            break;
        case GsUIF::UIF_NOTIFY_CLICKED:
        case GsUIF::UIF_NOTIFY_DECIDE:
            // Remembers mouse (1) or key (0) for the screen opened next and for the focus choice
            // on return.
            m_Activation = notify->code == GsUIF::UIF_NOTIFY_CLICKED ? 1 : 0;
            m_Blink.SetPhase(0.5f);
            button.state = 1;
            if (button.disabled) {
                Log(SRC_LOC, LOG_REPORT, u"title : button %u is grey", static_cast<DWORD>(id));
                PlaySystemSe(SYSTEM_SE_REFUSED);
                // Leaves before OnButtonActivated, so the menu stays enabled and the phase
                // unchanged.
                break;
            }
            OnButtonActivated(id);
            break;
        default:
            break;
    }
    return 0;
}

// Buttons 1 and 2 open a screen and come back to the menu, so their entries in the table are
// unused zeros. The others end the title with their result. The root is disabled first, which
// prevents a second activation during the closing fade.
HRESULT CTWork_Title::OnButtonActivated(DWORD id) {
    if (m_pRoot) m_pRoot->Enable(false);
    Log(SRC_LOC, LOG_REPORT, u"title : button %u", id);
    static constexpr DWORD kResults[TITLE_BUTTONS] = {TITLE_RESULT_NEW_GAME,
                                                      0,
                                                      0,
                                                      TITLE_RESULT_QUIT,
                                                      TITLE_RESULT_CG,
                                                      TITLE_RESULT_RECOLLECTION,
                                                      TITLE_RESULT_MUSIC,
                                                      TITLE_RESULT_EXTRA_BATTLE};
    PlaySystemSe(SYSTEM_SE_DECIDE);
    if (id == 1) {
        m_Phase = TITLE_PHASE_LOAD_STEP;
    } else if (id == 2) {
        m_Phase = TITLE_PHASE_SETTINGS;
    } else if (id < TITLE_BUTTONS) {
        InrSetResult(kResults[id]);
    }
    return S_OK;
}

HRESULT CTWork_Title::InrDrawBackground() {
    if (!g_Graphics.m_pDevice || !m_TexturesCreated) return S_OK;
    HRESULT hr = DrawMenuBgScene(&m_Scene);
    // The cover is filled over the finished scene but under picture and menu, which Draw adds
    // later.
    if (SUCCEEDED(hr) && m_Cover > 0)
        hr = DrawFillRect(&g_Graphics, &kScreen, 0, 0, 1.0f, 1.0f, 0.0f, 0, static_cast<WORD>(m_Cover), 0);
    return hr;
}

// Queues one layer of the menu: frames and labels, or with glow set the light of the focused
// button. Draw calls it once for each layer because they need different blend modes.
HRESULT CTWork_Title::InrQueueButtons(bool glow) {
    const float alpha = m_MenuAlpha / 255.0f;
    for (const STitleButton& button : m_Buttons) {
        if (!button.item) continue;
        const INT x = button.item->GetAbsoluteX(), y = button.item->GetAbsoluteY();
        const SUIFItemDesc& desc = button.item->GetDesc();
        const INT cx = x + desc.width / 2, cy = y + desc.height / 2;
        // Each part is placed by the button's centre, so scaling would keep it in position. Button
        // 0 at (139, 427) has its centre at (235, 442); its frame is anchored 96, 15 from its
        // corner, the glow 101, 21.
        const auto add = [&](INT px, INT py, const RECT& source, COLORREF color, WORD partAlpha) {
            return m_Sprite.AddTransformed(cx, cy, &source, static_cast<float>(cx - px),
                                           static_cast<float>(cy - py), m_MenuScaleX, m_MenuScaleY, 0.0f,
                                           color, partAlpha);
        };
        HRESULT hr = S_OK;
        if (glow) {
            if (!button.item->HasFocus()) continue;
            // A pressed button glows fully. Otherwise the blink is squeezed into the upper half, 0
            // giving 127 and 255 giving 127 + 127 = 254, so the focus stays visible at the dimmest
            // point.
            const WORD level = button.state == 2 ? 255 : static_cast<WORD>(m_Blink.GetValue() / 2 + 127);
            hr = add(x + kGlowX, y + kGlowY, kGlow, 0xFFFFFF, static_cast<WORD>(level * alpha));
        } else {
            const SSpritePart& label = button.labels[std::min<DWORD>(button.state, 2)];
            const WORD partAlpha = m_MenuAlpha;
            hr = add(x + kFrame.offsetX, y + kFrame.offsetY, SpritePartToRect(kFrame), 0xFFFFFF, partAlpha);
            if (SUCCEEDED(hr))
                hr = add(x + label.offsetX, y + label.offsetY, SpritePartToRect(label),
                         button.disabled ? TITLE_DISABLED_COLOR : 0xFFFFFF, partAlpha);
        }
        if (FAILED(hr) && hr != 1) return hr;
    }
    return S_OK;
}

// Paints from back to front: scene and cover, then picture, logo and buttons in blend mode 0, then
// the glow in mode 1. The first batch has to be drawn before the mode changes. Until the title
// texture exists, the sprite part is left out.
HRESULT CTWork_Title::Draw() {
    HRESULT hr = S_OK;
    if (m_BgShown) hr = InrDrawBackground();
    if (FAILED(hr) || !m_pTexture) return hr;
    m_Sprite.SetTexture(m_pTexture);
    m_Sprite.SetBlendMode(0);
    m_Sprite.Add(0, 0, &kPicture, m_PictureAlpha);
    if (m_PictureAlpha > 0) m_Sprite.Add(kLogoX, kLogoY, &kLogo, m_PictureAlpha);
    if (m_MenuAlpha > 0) hr = InrQueueButtons(false);
    if (SUCCEEDED(hr)) hr = m_Sprite.Draw(&g_Graphics, nullptr);
    if (FAILED(hr) || m_MenuAlpha == 0) return hr;
    m_Sprite.SetTexture(m_pTexture);
    m_Sprite.SetBlendMode(1);
    hr = InrQueueButtons(true);
    if (SUCCEEDED(hr)) hr = m_Sprite.Draw(&g_Graphics, nullptr);
    return hr;
}

// The task starts with functions that do nothing; Setup replaces them once the work object exists.
HRESULT CreateTitleTask(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority) {
    SChildTaskDesc desc;
    desc.what = u"title";
    desc.parent = parent;
    desc.movePriority = movePriority;
    desc.drawPriority = drawPriority;
    desc.move = TaskDoneFunc;
    desc.draw = TaskDoneFunc;
    return CreateChildTask<CTWork_Title>(
        SRC_LOC, slot, desc, nullptr, [](CTaskInfo* task, CTWork_Title* work) { return work->Setup(task); });
}

// ---- the part on the root task

STaskResult StartTitlePart(CTaskInfo* task) {
    if (!task) return TASK_ERROR;
    SetGamePartId(2);
    auto* work = AttachPartWork<CTWork_TitlePart>(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    if (CItem* root = g_UIControl.GetRootItem()) root->Enable(true);
    // Work and message function are in place before the child is created, because the child
    // reports to this task and its handle is kept in that work.
    task->SetMessageFunc(OnTitlePartMessage);
    Log(SRC_LOC, LOG_REPORT, u"title : enter");
    const HRESULT hr = CreateTitleTask(&work->partTask, task, TITLE_MOVE_PRIORITY, TITLE_DRAW_PRIORITY);
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    task->SetMoveFunc(TitlePartWaitState, nullptr);
    return TASK_DONE;
}

STaskResult TitlePartWaitState(CTaskInfo* task) {
    CTWork_TitlePart* work = InrPart(task);
    if (!work) return TASK_ERROR;
    // Covers a child that ended without a usable result: the part leaves anyway. After a usable
    // result this state is already replaced.
    if (IsTaskAlive(work->partTask)) return TASK_DONE;
    task->SetMoveFunc(TitlePartLeaveState, nullptr);
    return TASK_DONE;
}

int OnTitlePartMessage(CTaskInfo* task, DWORD msg, DWORD_PTR arg) {
    if (msg != TASKMSG_RESULT || !arg) return 0;
    CTWork_TitlePart* work = nullptr;
    if (CastTaskWork(&work, task->GetWork()) != S_OK || !work) return 0;
    const auto* result = reinterpret_cast<const STaskResultMsg*>(arg);
    // Results of other tasks are ignored; only the title child started by this part may decide
    // what follows.
    if (!result->task || result->task != work->partTask) return 0;
    switch (result->code) {
        case TITLE_RESULT_NEW_GAME:
            g_RestoreSlot = 0;
            work->nextState = GameStartState;
            break;
        // Both starting and loading lead to GameStartState; g_RestoreSlot tells them apart, 0 for
        // a fresh start and the chosen slot for a load.
        case TITLE_RESULT_LOAD:
            g_RestoreSlot = result->value;
            work->nextState = GameStartState;
            break;
        case TITLE_RESULT_QUIT:
            work->nextState = EndTaskState;
            break;
        case TITLE_RESULT_CG:
            work->nextState = StartExtrasCgState;
            break;
        case TITLE_RESULT_RECOLLECTION:
            work->nextState = StartExtrasRecollectionState;
            break;
        case TITLE_RESULT_MUSIC:
            work->nextState = StartExtrasMusicState;
            break;
        case TITLE_RESULT_EXTRA_BATTLE:
            // A fresh start as well, but with scenario and label preset, so that the game begins
            // there.
            g_RestoreSlot = 0;
            g_StartScenarioName = kExtraBattleScenario;
            g_StartRecoveryName = kExtraBattleLabel;
            work->nextState = GameStartState;
            break;
        default:
            // An unknown code leaves the move function alone, so TitlePartWaitState goes on
            // watching the child.
            return 0;
    }
    task->SetMoveFunc(TitlePartLeaveState, nullptr);
    return 0;
}

STaskResult ReturnToTitle(CTaskInfo* task) {
    if (!task) return TASK_ERROR;
    // The old work is released while its own release function is still set; only then is the
    // function for the title's work put in. The title itself starts when the task's move function
    // next runs.
    if (task->GetReleaseFunc()) task->ReleaseWork();
    task->SetReleaseFunc(ReleaseTaskWorkFunc);
    SetGamePartId(0);
    task->SetMoveFunc(StartTitlePart, nullptr);
    return TASK_DONE;
}
