#include "Game/GameMenu/NewItemNotify.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/TaskSystem/TaskFrameInput.h"

namespace GameMenu {

namespace {

// Where the notice window stands.
constexpr RECT kBand{10, 220, 10 + 781, 220 + 161};
constexpr COLORREF kBandColor = 0x201810;
constexpr DWORD kBandOpacity = 200;

DWORD InrLerpAlpha(DWORD from, DWORD to, DWORD timer) {
    if (timer >= NEW_ITEM_NOTIFY_FADE_MS) return to;
    return to > from ? from + (to - from) * timer / NEW_ITEM_NOTIFY_FADE_MS
                     : from - (from - to) * timer / NEW_ITEM_NOTIFY_FADE_MS;
}

STaskResult InrMoveProc(CTaskInfo* task) {
    CTWork_NewItemNotify* work = nullptr;
    const HRESULT hr = GetTaskWorkAs(task, &work);
    if (hr != S_OK) return TASK_ERROR;
    work->Move(GetFrameInput().gameDelta);
    return TASK_DONE;
}

STaskResult InrDrawProc(CTaskInfo* task) {
    CTWork_NewItemNotify* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    g_Graphics.ApplyDefaultStates();
    g_Graphics.ResetViewport();
    if (FAILED(g_Graphics.BeginScene())) return TASK_DONE;
    const WORD alpha = static_cast<WORD>(work->m_Alpha * kBandOpacity / 255);
    DeviceDrawFillRect(g_Graphics.m_pDevice, &kBand, 0, 0, 1.0f, 1.0f, 0.0f, kBandColor, alpha, 0);
    g_Graphics.EndScene();
    return TASK_DONE;
}

}  // namespace

HRESULT CTWork_NewItemNotify::Setup(CTaskInfo* task, BYTE* decision, const CItemData* item, LONG extra) {
    if (!task || !item) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const HRESULT hr = m_Item.CopyFrom(item);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : item notice : item copy");
    m_Task = task;
    m_Extra = extra;
    m_Decision = decision;
    m_DecisionWork = decision ? *decision : 0;
    m_Alpha = 0;
    m_Phase = NEW_ITEM_NOTIFY_SHOW;
    return S_OK;
}

void CTWork_NewItemNotify::Move(DWORD frameTime) {
    switch (m_Phase) {
        case NEW_ITEM_NOTIFY_SHOW:
            ShowTask(m_Task);
            m_Alpha = 0;
            m_Timer = 0;
            Log(SRC_LOC, LOG_REPORT, u"item notice : open \"%s\" (%d)", m_Item.GetRecord().name, m_Extra);
            m_Phase = NEW_ITEM_NOTIFY_FADE_IN;
            break;
        case NEW_ITEM_NOTIFY_FADE_IN:
            m_Timer += frameTime;
            m_Alpha = InrLerpAlpha(0, 255, m_Timer);
            if (m_Timer >= NEW_ITEM_NOTIFY_FADE_MS || IsInterruptInput()) {
                m_Timer = NEW_ITEM_NOTIFY_FADE_MS;
                m_Alpha = 255;
                m_Phase = NEW_ITEM_NOTIFY_WAIT;
            }
            break;
        case NEW_ITEM_NOTIFY_WAIT: {
            if (IsModalTaskRunning()) break;
            const STaskFrameInput& input = GetFrameInput();
            if (!input.IsPressed(NEW_ITEM_NOTIFY_KEYS)) break;
            m_DecisionWork = input.IsPressed(NEW_ITEM_NOTIFY_MOUSE) ? 1 : 0;
            m_Phase = NEW_ITEM_NOTIFY_CLOSE;
            break;
        }
        case NEW_ITEM_NOTIFY_CLOSE:
            m_Alpha = 255;
            m_Timer = 0;
            m_Phase = NEW_ITEM_NOTIFY_FADE_OUT;
            break;
        case NEW_ITEM_NOTIFY_FADE_OUT:
            m_Timer += frameTime;
            m_Alpha = 255 - InrLerpAlpha(0, 255, m_Timer);
            if (m_Timer >= NEW_ITEM_NOTIFY_FADE_MS || IsInterruptInput()) {
                m_Alpha = 0;
                EndTaskKeepSlot(m_Task);
                if (m_Decision) *m_Decision = m_DecisionWork;
                Log(SRC_LOC, LOG_REPORT, u"item notice : closed \"%s\"", m_Item.GetRecord().name);
                m_Phase = NEW_ITEM_NOTIFY_ENDED;
            }
            break;
        default:
            break;
    }
}

}  // namespace GameMenu

HRESULT StartNewItemNotify(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                           BYTE* decision, const CItemData* item, LONG extra) {
    if (!item) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : item notice without an item");
    using GameMenu::CTWork_NewItemNotify;
    const SChildTaskDesc desc{.what = u"item notice",
                              .parent = parent,
                              .movePriority = movePriority,
                              .drawPriority = drawPriority,
                              .move = GameMenu::InrMoveProc,
                              .draw = GameMenu::InrDrawProc};
    const HRESULT hr = CreateChildTask<CTWork_NewItemNotify>(
        SRC_LOC, slot, desc, nullptr,
        [&](CTaskInfo* task, CTWork_NewItemNotify* work) { return work->Setup(task, decision, item, extra); });
    return hr == E_FAIL ? E_OUTOFMEMORY : hr;
}
