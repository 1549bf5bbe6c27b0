/*
 * Runs a short timed display in three stages by swapping the task's move function: appear, hold,
 * then EndBattleSubTask. Setup must succeed before the first step, as it makes the labels and
 * starts the plate animation; StartBattleSwitchCharName runs it while creating the task. Step
 * advances the plates and arrows in both the appear and hold stages. Layout turns the same ramps
 * and tween into alpha and height, without changing them.
 */
#include "Game/battlepart/battleSubTask/BattleDrawSwitchCharName.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"

namespace {

constexpr DWORD SWITCH_NAME_MOVE_PRIORITY = 5034;
constexpr DWORD SWITCH_NAME_DRAW_PRIORITY = 5044;
constexpr SIZE SWITCH_NAME_LABEL_CELLS{128, 128};
// The source is 28 high and the open plate 42, so the artwork is stretched to one and a half times
// its height.
constexpr RECT PLATE_SOURCE{160, 312, 454, 340};
constexpr INT PLATE_WIDTH = 294;
constexpr INT PLATE_HEIGHT = 42;
constexpr POINT PLATES[2] = {{74, 379}, {450, 379}};
constexpr RECT ARROW_SOURCE{848, 692, 880, 764};
// The arrows fill the space between the plates: the left plate ends at 74 + 294 = 368, and the
// last arrow ends at 418 + 32 = 450, where the right plate begins.
constexpr POINT ARROWS[SWITCH_NAME_ARROWS] = {{366, 356}, {393, 356}, {418, 356}};

CWork_DrawSwitchCharName* InrWork(CTaskInfo* task) {
    CWork_DrawSwitchCharName* work = nullptr;
    return task && SUCCEEDED(GetTaskWorkAs(task, &work)) ? work : nullptr;
}

// Ramp values carry 16 fraction bits. The clamp keeps the result within one byte, because callers
// shift it into the top of a colour.
DWORD InrAlpha(const SFixedRamp& ramp) {
    const INT v = ramp.value >> 16;
    return static_cast<DWORD>(v < 0 ? 0 : v > 255 ? 255 : v);
}

STaskResult InrHold(CTaskInfo* task) {
    CWork_DrawSwitchCharName* work = InrWork(task);
    if (!work) return TASK_ERROR;
    const DWORD dt = GetBattleStepMs();
    work->Step(dt);
    // The tween serves purely as a timer, and its value is not read here. When it runs out the
    // move function is exchanged, so the ending happens on a later move call.
    if (!work->m_Tween.Step(static_cast<float>(dt) / 1000.0f)) task->SetMoveFunc(EndBattleSubTask, nullptr);
    return TASK_DONE;
}

STaskResult InrAppear(CTaskInfo* task) {
    CWork_DrawSwitchCharName* work = InrWork(task);
    if (!work) return TASK_ERROR;
    // Hold time starts counting only after both the fade and the opening have finished.
    if (!work->Step(GetBattleStepMs())) {
        work->m_Tween.StartMs(SWITCH_NAME_HOLD_MS, 0, 1, 0);
        task->SetMoveFunc(InrHold, nullptr);
    }
    return TASK_DONE;
}

STaskResult InrDraw(CTaskInfo* task) {
    CWork_DrawSwitchCharName* work = InrWork(task);
    if (!work) return TASK_ERROR;
    return DrawBattleHudFrame(&work->m_List, [work](CBattleHudList* list) { return work->Layout(list); });
}

}  // namespace

void CWork_DrawSwitchCharName::Reset() {
    m_pLeft = m_pRight = nullptr;
    for (CBattleTextLabel& label : m_Labels)
        label.Release();
    m_PlateFade = {};
    m_PlateHeight = {};
    for (DWORD i = 0; i < SWITCH_NAME_ARROWS; ++i) {
        m_ArrowFades[i].Set(SWITCH_NAME_ARROW_MS, 0, 255);
        m_ArrowFalling[i] = 0;
    }
    // The head starts put the arrows 100 ms apart: of their 300 ms ramps, 100, 200 and 300 ms
    // remain, with alphas near 170, 85 and 0. The first therefore turns first and the blinking
    // runs from left to right.
    m_ArrowFades[0].Step(200);
    m_ArrowFades[1].Step(100);
}

HRESULT CWork_DrawSwitchCharName::Setup(CBattleChar* left, CBattleChar* right) {
    // Checked before anything is stored, so a refused call leaves the object as it was.
    if (!left || !right) return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Argument.");
    m_pLeft = left;
    m_pRight = right;
    CBattleChar* both[2] = {left, right};
    for (DWORD i = 0; i < 2; ++i) {
        HRESULT hr = m_Labels[i].Create(&g_Graphics, nullptr, 1, &SWITCH_NAME_LABEL_CELLS);
        m_Labels[i].SetFontSize(24);
        m_Labels[i].SetEdgeColour(BATTLE_LABEL_BLACK_EDGE);
        m_Labels[i].SetEdgeLevel(BATTLE_LABEL_BLACK_EDGE_LEVEL);
        if (SUCCEEDED(hr)) hr = m_Labels[i].SetText(both[i]->GetDisplayName());
        if (FAILED(hr)) return BattleReportError(SRC_LOC, 0, hr, u"", u"Error.");
    }
    m_PlateFade.Set(SWITCH_NAME_APPEAR_MS, 0, 255);
    // Opening starts at a tenth of the height, 4 of 42 pixels after truncation.
    m_PlateHeight.StartMs(SWITCH_NAME_APPEAR_MS, 0.1f, 1.0f, -1);
    return S_OK;
}

bool CWork_DrawSwitchCharName::Step(DWORD dt) {
    // Both steps are stored before being combined; written directly into the || below, the height
    // would stand still while the fade is running.
    const bool fading = m_PlateFade.Step(static_cast<INT>(dt));
    const bool opening = m_PlateHeight.Step(static_cast<float>(dt) / 1000.0f) != 0;
    for (DWORD i = 0; i < SWITCH_NAME_ARROWS; ++i) {
        // An arrow whose ramp has ended reverses in the same call, so it keeps blinking as long as
        // Step is called.
        if (m_ArrowFades[i].Step(static_cast<INT>(dt))) continue;
        m_ArrowFalling[i] = m_ArrowFalling[i] ? 0 : 1;
        if (m_ArrowFalling[i])
            m_ArrowFades[i].Set(SWITCH_NAME_ARROW_MS, 255, 0);
        else
            m_ArrowFades[i].Set(SWITCH_NAME_ARROW_MS, 0, 255);
    }
    return fading || opening;
}

HRESULT CWork_DrawSwitchCharName::Layout(CBattleHudList* list) {
    CTexture* base = GetBattleTexture(BATTLE_TEXTURE_BASE);
    if (!base) return S_OK;
    const DWORD alpha = InrAlpha(m_PlateFade);
    // The top edge stays fixed, so a growing height opens the plate downwards.
    const INT height = static_cast<INT>(PLATE_HEIGHT * m_PlateHeight.GetCurrent());
    CBattleChar* both[2] = {m_pLeft, m_pRight};
    for (DWORD i = 0; i < 2; ++i) {
        const POINT plate = PLATES[i];
        list->Sprite(base, plate.x, plate.y, PLATE_WIDTH, height, PLATE_SOURCE, alpha << 24 | 0xFFFFFF);
        if (!both[i]) continue;
        RECT text{};
        const HRESULT hr = m_Labels[i].GetImageBounds(&text);
        if (FAILED(hr)) return hr;
        // Centres the name on the plate: a text 100 wide on the left plate starts at 74 + 147 - 50
        // = 171.
        const INT x = plate.x + (PLATE_WIDTH >> 1) - ((text.right - text.left) >> 1);
        // Follows the current height, so the name moves down as the plate opens. Fully open, a
        // text 24 high lies at 379 + 21 - 12 - 5 = 383.
        const INT y = plate.y + (height >> 1) - ((text.bottom - text.top) >> 1) - 5;
        list->Label(&m_Labels[i], x, y, m_Labels[i].GetText(), static_cast<INT>(alpha), 0xFFFFFF);
    }
    // Arrows use their own alpha and don't wait for the plates to fade in.
    for (DWORD i = 0; i < SWITCH_NAME_ARROWS; ++i)
        list->Sprite(base, ARROWS[i].x, ARROWS[i].y, 32, 72, ARROW_SOURCE, InrAlpha(m_ArrowFades[i]) << 24 | 0xFFFFFF);
    return S_OK;
}

HRESULT StartBattleSwitchCharName(CTaskInfo* parent, CTaskInfo** slot, CBattleChar* left, CBattleChar* right) {
    const SBattleSubTaskDesc desc{.what = u"battle switch names",
                                  .parent = parent,
                                  .slot = slot,
                                  .movePriority = SWITCH_NAME_MOVE_PRIORITY,
                                  .drawPriority = SWITCH_NAME_DRAW_PRIORITY,
                                  .move = InrAppear,
                                  .draw = InrDraw,
                                  .shown = true};
    return CreateBattleSubTask<CWork_DrawSwitchCharName>(
        SRC_LOC, desc, nullptr,
        [left, right](CTaskInfo*, CWork_DrawSwitchCharName* work) { return work->Setup(left, right); });
}
