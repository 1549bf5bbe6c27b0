#include "Game/AppendixPart/Rm/AppendixRm.h"

#include <algorithm>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Common/EffectControl/Fade.h"
#include "Common/Initial/StartupChain.h"
#include "Common/SaveControl/GlobalSave.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/TextControl/TextStyle.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/Utilitys/Utility.h"
#include "Common/main/Game.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Lib/app/Log.h"
#include "Lib/dx/InputActions.h"

using GsUIF::CItem;
using GsUIF::SUIFNotify;

namespace {

constexpr RECT kPanel1 = {1, 1, 419, 47};
constexpr INT kPanel2X = 24, kPanel2Y = 53;
constexpr RECT kPanel2 = {249, 48, 694, 149};
constexpr INT kSceneX = 89, kSceneY = 184, kSceneStepX = 131, kSceneStepY = 105;
constexpr INT kSceneWidth = 100, kSceneHeight = 75;
constexpr INT kGridLine = 5;
constexpr INT kSheetX = 2, kSheetY = 184, kCellStepX = 102, kCellStepY = 77;
constexpr INT kFrameX = -9, kFrameY = -13;
constexpr RECT kFrames[2] = {{1, 48, 118, 151}, {695, 48, 812, 151}};
constexpr INT kNewMarkX = 78, kNewMarkY = 66;
constexpr RECT kNewMark = {1, 152, 23, 161};
constexpr INT kGlowX = -15, kGlowY = -19;
constexpr RECT kGlows[2] = {{119, 48, 248, 163}, {813, 48, 942, 163}};
constexpr INT kTitleX = 115, kTitleY = 90, kTitleWidth = 336, kTitleHeight = 36;
constexpr WORD kTitleSize = 28;
constexpr UINT kGlyphSide = 256;

// Frame kind 2 draws the second frame and glow; any other kind the first.
size_t InrKind(const SRmScene& scene) {
    return scene.scene && scene.scene->frameKind == 2 ? 1 : 0;
}

int RecollectionItemProc(CItem* item, DWORD message, void* parameter, void* user) {
    auto* work = static_cast<CTWork_AppendixRm*>(user);
    if (!work) return GsUIF::DefaultItemProc(item, message, parameter, user);
    return work->OnItemMessage(item, message, parameter);
}

int OnRecollectionMessage(CTaskInfo* task, DWORD msg, DWORD_PTR arg) {
    if (msg != TASKMSG_RESULT || !task) return 0;
    ITaskWork* base = nullptr;
    if (FAILED(GetTaskWork(task, &base))) return 0;
    auto* work = dynamic_cast<CTWork_AppendixRm*>(base);
    return work ? work->OnMessage(reinterpret_cast<const STaskResultMsg*>(arg)) : 0;
}

}  // namespace

CTWork_AppendixRm::~CTWork_AppendixRm() {
    EndTask(m_pReplay);
    m_pReplay = nullptr;
    EndTask(m_pFade);
    m_pFade = nullptr;
    ReleaseScreen();
    m_Glyphs.Unregister(&m_Title);
    m_Title.Release();
    m_Glyphs.ReleaseTextures();
}

HRESULT CTWork_AppendixRm::Setup(CTaskInfo* task, CAppendixCommonRes* res, const WCHAR* label) {
    if (!task || !res) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : recollection");
    HRESULT hr = SetupScreen(task, res, EXTRAS_MODE_RECOLLECTION, RecollectionItemProc);
    if (FAILED(hr)) return hr;
    task->SetMessageFunc(OnRecollectionMessage);
    hr = PostTextureJob();
    if (FAILED(hr)) return hr;
    m_GroupCount = 1;
    m_Group = 0;
    const UINT side = kGlyphSide;
    hr = m_Glyphs.Create(&g_Graphics, 1, &side);
    if (SUCCEEDED(hr)) hr = m_Title.Init(&g_Graphics, nullptr, nullptr, 0);
    if (SUCCEEDED(hr)) hr = m_Glyphs.Register(&m_Title);
    if (SUCCEEDED(hr)) hr = m_Title.SetSize(kTitleWidth, kTitleHeight);
    if (SUCCEEDED(hr)) hr = m_Title.SetPosition(kTitleX, kTitleY);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : recollection title field : hr=0x%08x", hr);
    m_NewBlink.SetPeriod(RM_NEW_BLINK_MS);
    m_Label = label ? label : u"";
    m_PendingTitle = nullptr;
    m_TitleChanged = false;
    m_NextMode = EXTRAS_MODE_LEAVE;
    m_Phase = RM_PHASE_LOAD;
    return S_OK;
}

HRESULT CTWork_AppendixRm::PostTextureJob() {
    return CAppendixScreenWork::PostTextureJob({{&m_AtlasImage, EXTRAS_ARCHIVE, RM_ATLAS_FILE, 0}});
}

HRESULT CTWork_AppendixRm::SetTitleText(const WCHAR* title) {
    if (!title) {
        m_Title.Clear();
        return S_OK;
    }
    STextFieldStyle style{};
    HRESULT hr = InitDefaultTextStyle(&style, 0);
    if (FAILED(hr)) return hr;
    style.text = title;
    style.size = kTitleSize;
    style.charStyle.colour = 0xFFFFFF;
    style.charStyle.quality = static_cast<BYTE>(g_SystemInf.GetTextQuality());
    style.placement = TEXT_FIELD_DEFAULT_PLACEMENT;
    hr = m_Title.SetText(&style);
    if (SUCCEEDED(hr)) hr = UpdateTextField(&m_Title, false);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : recollection title \"%s\" : hr=0x%08x", title, hr);
    return S_OK;
}

void CTWork_AppendixRm::InrClearTitle() {
    m_PendingTitle = nullptr;
    m_TitleChanged = true;
}

void CTWork_AppendixRm::InrPageReady() {
    EnableRoot(true);
    RestoreFocus(RM_SCENE_FIRST_ID);
    m_Focus.Unlock();
    m_Phase = RM_PHASE_IDLE;
}

HRESULT CTWork_AppendixRm::Update(DWORD ms) {
    HRESULT hr = S_OK;
    switch (m_Phase) {
        case RM_PHASE_NONE:
        case RM_PHASE_REPLAY:
            break;
        case RM_PHASE_LOAD:
            hr = CheckTextureJob();
            if (hr == S_OK) m_Phase = RM_PHASE_BUILD;
            break;
        case RM_PHASE_BUILD:
            hr = SelectGroup();
            if (SUCCEEDED(hr)) m_Phase = RM_PHASE_SHOW;
            break;
        case RM_PHASE_SHOW:
            BeginFadeIn();
            m_Phase = RM_PHASE_FADE_IN;
            break;
        case RM_PHASE_FADE_IN:
            if (!StepFadeIn(ms)) break;
            if (!m_pRes->m_PointerFlag && m_SceneCount > 0 && m_Scenes[0].item) m_Scenes[0].item->SetFocus(0);
            Log(SRC_LOC, LOG_REPORT, u"recollection : ready, page %u", m_Page);
            m_Phase = RM_PHASE_IDLE;
            break;
        case RM_PHASE_IDLE:
            hr = InrIdle();
            break;
        case RM_PHASE_PAGE:
            hr = BuildPage();
            if (SUCCEEDED(hr)) InrPageReady();
            break;
        case RM_PHASE_REPLAY_FADE:
            if (g_SystemInf.IsInterfaceAnimation())
                hr = StartFade(&m_pFade, m_pTask, RM_REPLAY_FADE_MS, 0, false, 0, 0, RM_REPLAY_FADE_PRIORITY);
            if (SUCCEEDED(hr)) m_Phase = RM_PHASE_REPLAY_START;
            break;
        case RM_PHASE_REPLAY_START:
            if (m_pFade && IsFadeRunning(m_pFade) && !IsInterruptInput()) break;
            EndTask(m_pFade);
            m_pFade = nullptr;
            hr = StartReplay();
            if (SUCCEEDED(hr)) m_Phase = RM_PHASE_REPLAY;
            break;
        case RM_PHASE_REPLAY_ENDED:
            hr = InrReplayEnded();
            if (SUCCEEDED(hr)) m_Phase = RM_PHASE_RETURN;
            break;
        case RM_PHASE_RETURN:
            if (m_pFade && IsFadeRunning(m_pFade) && !IsInterruptInput()) break;
            EndTask(m_pFade);
            m_pFade = nullptr;
            if (CItem* root = m_pControl->GetRootItem()) root->Enable(true);
            // The list takes the focus back as after a page change: the holder was locked by the
            // activation and the scene items are new.
            InrPageReady();
            Log(SRC_LOC, LOG_REPORT, u"recollection : back from the replay, page %u", m_Page);
            break;
        case RM_PHASE_CLOSE:
            BeginClosing();
            m_Phase = RM_PHASE_FADE_OUT;
            break;
        case RM_PHASE_FADE_OUT:
            if (StepFadeOut(ms)) m_Phase = RM_PHASE_NONE;
            break;
        default:
            hr = LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : recollection phase %u", m_Phase);
            break;
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : recollection phase %u : hr=0x%08x", m_Phase, hr);
    if (m_TitleChanged) {
        m_TitleChanged = false;
        hr = SetTitleText(m_PendingTitle);
        if (FAILED(hr)) return hr;
    }
    m_NewBlink.Advance(ms);
    m_Glow.Advance(ms);
    m_Common.Update(ms);
    return S_OK;
}

HRESULT CTWork_AppendixRm::InrIdle() {
    if (IsModalTaskRunning()) return S_OK;
    if (TakeCancel()) {
        m_Phase = RM_PHASE_CLOSE;
        return S_OK;
    }
    if (m_PageCount == 0) return S_OK;
    const STaskFrameInput& input = GetFrameInput();
    const bool previous = input.IsPressed(INPUT_PREVIOUS);
    if (!previous && !input.IsPressed(INPUT_NEXT)) return S_OK;
    m_Focus.Lock();
    EnableRoot(false);
    PlaySystemSe(SYSTEM_SE_DECIDE);
    m_Page = previous ? (m_Page + m_PageCount - 1) % m_PageCount : (m_Page + 1) % m_PageCount;
    m_Phase = RM_PHASE_PAGE;
    Log(SRC_LOC, LOG_REPORT, u"recollection : %s key, page %u", previous ? u"previous" : u"next", m_Page);
    return S_OK;
}

HRESULT CTWork_AppendixRm::SelectGroup() {
    m_pGroup = m_Group < m_GroupCount ? GetRecollectionGroup(m_Group) : nullptr;
    if (!m_pGroup || m_pGroup->pageCount == 0 || !m_pGroup->pages)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : recollection group %u", m_Group);
    m_PageCount = m_pGroup->pageCount;
    m_Page = std::min(m_Page, m_PageCount - 1);
    const HRESULT hr = m_Common.SetPageCount(m_PageCount);
    if (FAILED(hr)) return hr;
    return BuildPage();
}

HRESULT CTWork_AppendixRm::BuildPage() {
    if (!m_pGroup || m_PageCount == 0)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : recollection page without a group");
    m_Page = std::min(m_Page, m_PageCount - 1);
    m_pPage = &m_pGroup->pages[m_Page];
    if (m_pPage->count > RM_PAGE_SCENES || (m_pPage->count > 0 && !m_pPage->scenes))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : recollection page %u holds %u scenes", m_Page,
                     m_pPage->count);
    for (SRmScene& scene : m_Scenes) {
        if (scene.item && m_pControl->ContainsItem(scene.item)) m_pControl->DeleteItem(scene.item);
        scene = SRmScene{};
    }
    m_SceneCount = 0;
    const int count = static_cast<int>(m_pPage->count);
    const DWORD below = m_Common.m_PageCount > 0 ? 3 : 1;
    for (int i = 0; i < count; ++i) {
        SRmScene& scene = m_Scenes[i];
        scene.scene = &m_pPage->scenes[i];
        scene.unlocked = IsRecollectionOpened(scene.scene->id) ? 1 : 0;
        scene.isNew = scene.unlocked && !IsRecollectionViewed(scene.scene->id) ? 1 : 0;
        const INT column = i % kGridLine, row = i / kGridLine;
        const INT sx = kSheetX + 1 + kCellStepX * column, sy = kSheetY + 1 + kCellStepY * row;
        scene.source = {sx, sy, sx + kSceneWidth, sy + kSceneHeight};
        SExtrasItemPlace place{kSceneX + kSceneStepX * column, kSceneY + kSceneStepY * row, kSceneWidth, kSceneHeight,
                               0, 0, 0, 0};
        bool wrapped = false;
        int n = GridPrevLineWrap(count, kGridLine, 0, i, &wrapped);
        place.up = wrapped ? 1 : RM_SCENE_FIRST_ID + n;
        n = GridNextLineWrap(count, kGridLine, 0, i, &wrapped);
        place.down = wrapped ? below : RM_SCENE_FIRST_ID + n;
        place.left = RM_SCENE_FIRST_ID + GridPrevInLineWrap(count, kGridLine, 0, i, nullptr);
        place.right = RM_SCENE_FIRST_ID + GridNextInLineWrap(count, kGridLine, 0, i, nullptr);
        const HRESULT hr = CreateExtrasItem(m_pControl, &scene.item, m_pRoot, u"Button",
                                            static_cast<WORD>(RM_SCENE_FIRST_ID + i), 1, place);
        if (FAILED(hr)) return hr;
        ++m_SceneCount;
    }
    HRESULT hr = m_Common.SetPage(m_Page);
    if (FAILED(hr)) return hr;
    m_Common.SetVerticalLinks(RM_SCENE_FIRST_ID + (m_SceneCount > 0 ? m_SceneCount - 1 : 0), RM_SCENE_FIRST_ID);
    hr = InrDecodeSheet();
    if (FAILED(hr)) return hr;
    DWORD unlocked = 0, fresh = 0;
    for (DWORD i = 0; i < m_SceneCount; ++i) {
        unlocked += m_Scenes[i].unlocked;
        fresh += m_Scenes[i].isNew;
    }
    Log(SRC_LOC, LOG_REPORT, u"recollection : page %u, %u scenes, %u unlocked, %u new", m_Page, m_SceneCount,
        unlocked, fresh);
    return S_OK;
}

HRESULT CTWork_AppendixRm::InrDecodeSheet() {
    CPartialFile file;
    HRESULT hr = OpenDataEntry(&file, EXTRAS_ARCHIVE, RM_THUMB_FILE);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s in %s : hr=0x%08x", RM_THUMB_FILE, EXTRAS_ARCHIVE, hr);
    DWORD size[2] = {};
    hr = LoadVykImageToTexture(&m_AtlasImage, size, file.GetHandle(), m_pPage->sheet, false, kSheetX, kSheetY, 0,
                               RM_THUMB_FILE, nullptr, 0);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s sheet %u : hr=0x%08x", RM_THUMB_FILE, m_pPage->sheet, hr);
    if (!m_Textures.empty() && m_Textures[0]) hr = m_Textures[0]->Upload(true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : recollection atlas upload : hr=0x%08x", hr);
    return S_OK;
}

void CTWork_AppendixRm::RestoreFocus(DWORD defaultId) {
    if (m_pRes->m_PointerFlag) {
        m_pControl->RequestHitTest();
        return;
    }
    const DWORD id = m_Focus.HasStoredId() ? m_Focus.GetStoredId() : defaultId;
    if (id < RM_SCENE_FIRST_ID) {
        m_Common.FocusItem(id);
        return;
    }
    if (m_SceneCount == 0) return;
    const DWORD i = std::min<DWORD>(id - RM_SCENE_FIRST_ID, m_SceneCount - 1);
    if (m_Scenes[i].item) m_Scenes[i].item->SetFocus(0);
}

void CTWork_AppendixRm::OnSceneFocused(DWORD index) {
    SRmScene& scene = m_Scenes[index];
    scene.state = 1;
    m_PendingTitle = scene.unlocked && scene.scene ? scene.scene->title : nullptr;
    m_TitleChanged = true;
    PlaySystemSe(SYSTEM_SE_FOCUS);
}

void CTWork_AppendixRm::OnSceneActivated(DWORD index) {
    SRmScene& scene = m_Scenes[index];
    scene.state = 1;
    if (!scene.unlocked) {
        PlaySystemSe(SYSTEM_SE_REFUSED);
        Log(SRC_LOC, LOG_REPORT, u"recollection : scene %u is locked", scene.scene ? scene.scene->id : 0);
        return;
    }
    m_Focus.Lock();
    m_pChosen = scene.scene;
    m_Phase = RM_PHASE_REPLAY_FADE;
    PlaySystemSe(SYSTEM_SE_DECIDE);
    Log(SRC_LOC, LOG_REPORT, u"recollection : scene %u chosen", m_pChosen->id);
}

HRESULT CTWork_AppendixRm::StartReplay() {
    if (!m_pChosen) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : recollection replay without a scene");
    Notify(EXTRAS_MSG_SHOW_BG, 0);
    HRESULT hr = ResetGameForStart(g_pGame);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : recollection game reset : hr=0x%08x", hr);
    SetRecollectionViewed(m_pChosen->id);
    const AdvPart::SAdvStartParams start{m_pChosen->file, m_pChosen->label};
    hr = AdvPart::CreateAdventureTask(&m_pReplay, m_pTask, RM_REPLAY_MOVE_PRIORITY, &start);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : recollection replay %s at %s : hr=0x%08x", m_pChosen->file,
                     m_pChosen->label, hr);
    HideTask(m_pTask);
    EnableRoot(false);
    Log(SRC_LOC, LOG_REPORT, u"recollection : replay of scene %u at %s", m_pChosen->id, m_pChosen->label);
    return S_OK;
}

HRESULT CTWork_AppendixRm::InrReplayEnded() {
    EndTask(m_pReplay);
    m_pReplay = nullptr;
    Notify(EXTRAS_MSG_SHOW_BG, 1);
    HRESULT hr = BuildPage();
    if (FAILED(hr)) return hr;
    if (g_SystemInf.IsInterfaceAnimation()) {
        hr = StartFade(&m_pFade, m_pTask, RM_REPLAY_FADE_MS, 0, true, 0, 0, RM_REPLAY_FADE_PRIORITY);
        if (FAILED(hr)) return hr;
    }
    ShowTask(m_pTask);
    return S_OK;
}

int CTWork_AppendixRm::OnMessage(const STaskResultMsg* message) {
    if (!message || !m_pReplay || message->task != m_pReplay) return 0;
    Log(SRC_LOC, LOG_REPORT, u"recollection : replay ended : kind=%u", message->code);
    if (message->code == RM_REPLAY_ENDED) {
        m_Phase = RM_PHASE_REPLAY_ENDED;
    } else if (message->code == RM_REPLAY_TITLE) {
        EnableRoot(false);
        m_NextMode = EXTRAS_MODE_LEAVE;
        m_Phase = RM_PHASE_CLOSE;
    }
    return 0;
}

int CTWork_AppendixRm::OnItemMessage(CItem* item, DWORD message, void* parameter) {
    const auto* notify = static_cast<const SUIFNotify*>(parameter);
    if (TakeCommonNotify(message, notify, &m_Page, RM_PHASE_PAGE, RM_PHASE_CLOSE)) return 0;
    if (message == GsUIF::UIF_MSG_FOCUS_OFFER && parameter) {
        if (m_SceneCount > 0 && m_Scenes[0].item)
            static_cast<GsUIF::SUIFFocusOffer*>(parameter)->target = m_Scenes[0].item;
        return GsUIF::DefaultItemProc(item, message, parameter, this);
    }
    if (message != GsUIF::UIF_MSG_NOTIFY || !notify || !notify->sender || notify->sender->GetParent() != m_pRoot)
        return GsUIF::DefaultItemProc(item, message, parameter, this);
    const DWORD id = notify->sender->GetDesc().id;
    if (id < RM_SCENE_FIRST_ID || id >= RM_SCENE_FIRST_ID + m_SceneCount)
        return GsUIF::DefaultItemProc(item, message, parameter, this);
    const DWORD index = id - RM_SCENE_FIRST_ID;
    DWORD& state = m_Scenes[index].state;
    switch (notify->code) {
        case 1:
            state = 0;
            break;
        case GsUIF::UIF_NOTIFY_FOCUS_POINTER:
        case GsUIF::UIF_NOTIFY_FOCUS_KEY:
            m_pRes->m_PointerFlag = 0;
            m_Focus.Store(static_cast<INT>(id));
            m_Glow.SetPhase(0.5f);
            OnSceneFocused(index);
            break;
        case GsUIF::UIF_NOTIFY_PRESSED:
            state = 2;
            break;
        case GsUIF::UIF_NOTIFY_LEFT_PRESSED:
            state = 1;
            InrClearTitle();
            break;
        case GsUIF::UIF_NOTIFY_FOCUS_LOST:
            m_Glow.SetPhase(0.5f);
            if (!m_Focus.IsLocked()) {
                InrClearTitle();
                state = 0;
            }
            break;
        case GsUIF::UIF_NOTIFY_CLICKED:
        case GsUIF::UIF_NOTIFY_DECIDE:
            m_pRes->m_PointerFlag = notify->code == GsUIF::UIF_NOTIFY_CLICKED ? 1 : 0;
            m_Glow.SetPhase(0.5f);
            OnSceneActivated(index);
            break;
        default:
            break;
    }
    return 0;
}

HRESULT CTWork_AppendixRm::DrawLayers() {
    if (m_Textures.empty() || !m_Textures[0]) return S_OK;
    const WORD a = m_Alpha;
    m_Sprite.SetTexture(m_Textures[0]);
    m_Sprite.SetBlendMode(0);
    m_Sprite.Add(0, 0, &kPanel1, a);
    m_Sprite.Add(kPanel2X, kPanel2Y, &kPanel2, a);
    for (DWORD i = 0; i < m_SceneCount; ++i) {
        const SRmScene& scene = m_Scenes[i];
        if (!scene.item) continue;
        const INT x = scene.item->GetAbsoluteX(), y = scene.item->GetAbsoluteY();
        m_Sprite.Add(x + kFrameX, y + kFrameY, &kFrames[InrKind(scene)], a);
        if (scene.unlocked) m_Sprite.Add(x, y, &scene.source, a);
        if (scene.isNew)
            m_Sprite.Add(x + kNewMarkX, y + kNewMarkY, &kNewMark, static_cast<WORD>(a * m_NewBlink.GetValue() / 255));
    }
    HRESULT hr = m_Sprite.Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return hr;
    m_Sprite.SetTexture(m_Textures[0]);
    m_Sprite.SetBlendMode(1);
    for (DWORD i = 0; i < m_SceneCount; ++i) {
        const SRmScene& scene = m_Scenes[i];
        if (!scene.item || scene.state == 0) continue;
        m_Sprite.Add(scene.item->GetAbsoluteX() + kGlowX, scene.item->GetAbsoluteY() + kGlowY,
                     &kGlows[InrKind(scene)], ExtrasGlowAlpha(a, scene.state, m_Glow.GetValue()));
    }
    hr = m_Sprite.Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return hr;
    hr = DrawTextField(&m_Title, a);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CreateRecollectionTask(CTaskInfo** slot, CTaskInfo* parent, CAppendixCommonRes* res, const WCHAR* label) {
    return CreateExtrasScreenTask<CTWork_AppendixRm>(
        SRC_LOC, slot, parent, u"recollection",
        [res, label](CTaskInfo* task, CTWork_AppendixRm* work) { return work->Setup(task, res, label); });
}
