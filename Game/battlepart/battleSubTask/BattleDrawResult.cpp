/*
 * Counts the values up with one tween each and draws them as right-aligned numbers. The tweens and
 * the sound start when the task is created, the move function steps them, and Draw reads them back
 * as whole numbers. No flag records the end of the count: the move function replaces itself with
 * TaskDoneFunc, and IsBattleResultCountDone looks for exactly that. The draw function stays in
 * place, so the final values remain visible.
 */
#include "Game/battlepart/battleSubTask/BattleDrawResult.h"

#include <algorithm>

#include "Common/SoundControl/SoundBank.h"
#include "Game/battlepart/battleSubTask/DigitSprite.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"

namespace {

constexpr const WCHAR* kSource = u"BattleDrawResult";
constexpr DWORD kMovePriority = 5033;
constexpr DWORD kDrawPriority = 5043;

// The three frames (BTL_SkillType.png), then the labels (Btl_Base2.png).
constexpr SBattleRectItem kFrames[] = {
    {424, 30, 376, 60, {0, 256, 376, 316}, 0xFFFFFF, 255},
    {424, 103, 376, 60, {0, 256, 376, 316}, 0xFFFFFF, 255},
    {424, 177, 376, 60, {0, 256, 376, 316}, 0xFFFFFF, 255},
};
constexpr SBattleRectItem kLabels[] = {
    {405, 11, 156, 28, {100, 232, 256, 260}, 0xFFFFFF, 255}, {405, 80, 156, 28, {100, 260, 256, 288}, 0xFFFFFF, 255},
    {712, 127, 72, 20, {120, 288, 192, 308}, 0xFFFFFF, 255}, {405, 149, 186, 28, {52, 316, 238, 344}, 0xFFFFFF, 255},
    {712, 200, 20, 20, {100, 288, 120, 308}, 0xFFFFFF, 255},
};
// Anchor points for right-aligned drawing, so a growing number extends to the left.
constexpr POINT kNumbers[BATTLE_RESULT_VALUES] = {{753, 38}, {710, 108}, {710, 178}};

STaskResult InrMove(CTaskInfo* task) {
    CWork_BattleDrawResult* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    // Besides ending the stepping, this swap is the signal that IsBattleResultCountDone tests.
    // Another move function put here would also read as a finished count.
    if (!work->StepCount(GetBattleStepMs())) task->SetMoveFunc(TaskDoneFunc, nullptr);
    return TASK_DONE;
}

STaskResult InrDraw(CTaskInfo* task) {
    return DrawBattleSubTaskScene<CWork_BattleDrawResult>(SRC_LOC, task, kSource,
                                                          [](CWork_BattleDrawResult& work) { return work.Draw(); });
}

}  // namespace

// A panel removed in mid-count never reaches the stop in StepCount, so the looping sound is ended
// here too.
CWork_BattleDrawResult::~CWork_BattleDrawResult() {
    m_Sound.Stop(false);
}

// Only the damage is capped: 1234567 becomes 999999, which a float still holds exactly. The chain
// values are taken as they come. The counters start before the sound, so they are already set when
// starting the sound fails.
HRESULT CWork_BattleDrawResult::StartCount(LONG damageTotal, LONG chainCount, LONG chainRate) {
    const LONG values[BATTLE_RESULT_VALUES] = {std::min(damageTotal, BATTLE_RESULT_DAMAGE_LIMIT), chainCount,
                                               chainRate};
    for (DWORD i = 0; i < BATTLE_RESULT_VALUES; ++i)
        m_Counters[i].StartMs(BATTLE_RESULT_COUNT_MS, 0.0f, static_cast<float>(values[i]), 0);
    const HRESULT hr = PlaySeFromArchiveStatic(&m_Sound, BATTLE_RESULT_SOUND, true, 255);
    return FAILED(hr) ? BattleReportError(SRC_LOC, 0, hr, kSource, u"Error.") : S_OK;
}

bool CWork_BattleDrawResult::StepCount(DWORD dtMs) {
    bool running = false;
    // Step stands left of the "or" so that it runs for every counter. The other way round, one
    // running counter would keep those after it from being stepped.
    for (CTween& counter : m_Counters) running = counter.Step(static_cast<float>(dtMs) / 1000.0f) != 0 || running;
    if (!running) m_Sound.Stop(false);
    return running;
}

LONG CWork_BattleDrawResult::GetShownValue(DWORD index) const {
    return index < BATTLE_RESULT_VALUES ? static_cast<LONG>(m_Counters[index].GetCurrent()) : 0;
}

HRESULT CWork_BattleDrawResult::Draw() {
    CTexture* labels = GetBattleTexture(BATTLE_TEXTURE_BASE2);
    // Without the label texture the whole panel is skipped, and that is not an error.
    if (!labels) return S_OK;
    BATTLE_RETURN_IF_FAILED(DrawBattleRectList(GetBattleTexture(BATTLE_TEXTURE_SKILL_TYPE), std::size(kFrames), kFrames, 0, 0));
    BATTLE_RETURN_IF_FAILED(DrawBattleRectList(labels, std::size(kLabels), kLabels, 0, 0));
    SDigitGlyph glyphs[DIGIT_GLYPH_COUNT] = {};
    // The digits lie 36 pixels apart in cells of 32 by 42: digit 3 covers x 108 to 140. Glyphs
    // beyond the ten digits stay zeroed.
    for (INT d = 0; d < 10; ++d) glyphs[d] = {36 * d, 360, 36 * d + 32, 402, 28};
    CDigitSprite digits;
    digits.SetGlyphs(glyphs);
    CTexture* digitTexture = GetBattleTexture(BATTLE_TEXTURE_DIGIT);
    for (DWORD i = 0; i < BATTLE_RESULT_VALUES; ++i)
        BATTLE_RETURN_IF_FAILED(digits.DrawNumber(&g_BattleQuadDraw, digitTexture, kNumbers[i].x, kNumbers[i].y,
                                                  GetShownValue(i), 255, DIGIT_ALIGN_RIGHT));
    return S_OK;
}

HRESULT StartBattleDrawResult(CTaskInfo* parent, CTaskInfo** slot) {
    // Read before the creation fills the slot; afterwards a new panel could not be told from one
    // that was already there, and the log line is meant for new ones only.
    const bool filled = slot && *slot;
    const SBattleSubTaskDesc desc{.what = u"battle result",
                                  .parent = parent,
                                  .slot = slot,
                                  .movePriority = kMovePriority,
                                  .drawPriority = kDrawPriority,
                                  .move = InrMove,
                                  .draw = InrDraw,
                                  .shown = true};
    const HRESULT hr = CreateBattleSubTask<CWork_BattleDrawResult>(
        SRC_LOC, desc, nullptr, [](CTaskInfo*, CWork_BattleDrawResult* work) {
            // The best values are read once, at creation. A later change in the battle control
            // does not reach a running count.
            return work->StartCount(g_BattleCtrl.GetBestDamageTotal(), g_BattleCtrl.GetBestChainCount(),
                                    g_BattleCtrl.GetBestChainRate());
        });
    if (SUCCEEDED(hr) && !filled)
        Log(SRC_LOC, LOG_REPORT, u"battle result : damage %d, chain %d, rate %d", g_BattleCtrl.GetBestDamageTotal(),
            g_BattleCtrl.GetBestChainCount(), g_BattleCtrl.GetBestChainRate());
    return hr;
}

bool IsBattleResultCountDone(CTaskInfo* task) {
    return !task || task->GetMoveFunc() != InrMove;
}
