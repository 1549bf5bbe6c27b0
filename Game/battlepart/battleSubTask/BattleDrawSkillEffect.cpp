/*
 * Shows up to two plates for a skill's effects by stepping one task through slide-in, hold and
 * fade. StartBattleSkillEffect creates the task and runs Setup, which picks the targets, their
 * side and the plate values and starts the slides. The move functions InrAppear, InrHold and
 * InrFade then replace one another on the task, each once its own animation has stopped, and the
 * last gives way to EndBattleSubTask. InrDraw runs beside them and has Layout rebuild the picture
 * from the state in the work object, so the phases never draw anything themselves.
 */
#include "Game/battlepart/battleSubTask/BattleDrawSkillEffect.h"

#include <algorithm>

#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"

namespace {

constexpr DWORD SKILL_EFFECT_MOVE_PRIORITY = 5026;
constexpr DWORD SKILL_EFFECT_DRAW_PRIORITY = 5036;
constexpr DWORD FACE_TEXTURE = 1;

// Wider than the 256 units of its source, so the plate picture is stretched sideways when drawn.
constexpr SIZE PLATE_SIZE{276, 48};
constexpr RECT PLATE_SOURCE[BATTLE_SIDES] = {{0, 0, 256, 48}, {0, 48, 256, 96}};
constexpr INT PLATE_TOP = 176;
// One less than the plate height, so the second plate, at 176 + 47 = 223, overlaps the last line
// of the first, which ends at 224.
constexpr INT PLATE_STEP = 47;
// Side 0 starts one plate width right of its resting place (524 + 276 = 800) and side 1 one width
// left of it (0 - 276), so both slide the same distance in opposite directions.
constexpr INT PLATE_FROM_X[BATTLE_SIDES] = {800, -276};
constexpr INT PLATE_TO_X[BATTLE_SIDES] = {524, 0};
constexpr INT FACE_SIZE = 64;
// The faces run left to right on side 0 and right to left on side 1, 31 units apart.
constexpr POINT FACE_OFFSETS[BATTLE_SIDES][SKILL_EFFECT_TARGETS] = {{{26, 6}, {57, 6}, {88, 6}},
                                                                    {{201, 6}, {170, 6}, {139, 6}}};
constexpr POINT ICON_OFFSET[BATTLE_SIDES] = {{120, 13}, {0, 13}};
// The icon of kinds 1..9 on each side.
constexpr RECT ICONS[BATTLE_SIDES][SKILL_EFFECT_KIND_LAST] = {
    {{0, 136, 64, 156},
     {0, 156, 64, 176},
     {0, 176, 64, 196},
     {0, 196, 64, 216},
     {0, 216, 64, 236},
     {64, 136, 128, 156},
     {64, 156, 128, 176},
     {64, 176, 200, 196},
     {128, 136, 196, 156}},
    {{0, 136, 64, 156},
     {0, 156, 64, 176},
     {0, 176, 64, 196},
     {0, 196, 64, 216},
     {0, 216, 64, 236},
     {64, 196, 128, 216},
     {64, 216, 200, 236},
     {64, 176, 200, 196},
     {128, 136, 196, 156}},
};
constexpr RECT TRAILING_SOURCE{104, 116, 124, 136};
// Matches one digit, the point and one digit of MakeSkillEffectDigits: 18 + 8 + 18 = 44. Change it
// together with those glyph values.
constexpr INT TRAILING_OFFSET = 44;

// Layout keeps only the lower 24 bits of these colours where it puts the fading alpha in the top
// byte.
constexpr DWORD RAISED = 0xFF80FF80;
constexpr DWORD LOWERED = 0xFFFF8080;
constexpr DWORD UNCHANGED = 0xFFFFFFFF;

// Answers null for a null task or one whose work can't be had as this class; the move and draw
// functions turn that into TASK_ERROR.
CWork_BattleDrawSkillEffect* InrWork(CTaskInfo* task) {
    CWork_BattleDrawSkillEffect* work = nullptr;
    return task && SUCCEEDED(GetTaskWorkAs(task, &work)) ? work : nullptr;
}

// The last phase: once the ramps set by StartFade have run out, the task's next move is the one
// that ends it.
STaskResult InrFade(CTaskInfo* task) {
    CWork_BattleDrawSkillEffect* work = InrWork(task);
    if (!work) return TASK_ERROR;
    if (!work->StepPlates(GetBattleStepMs())) task->SetMoveFunc(EndBattleSubTask, nullptr);
    return TASK_DONE;
}

// The plates have arrived, so only the hold timer is stepped. It counts in seconds, unlike
// StepPlates, which takes milliseconds.
STaskResult InrHold(CTaskInfo* task) {
    CWork_BattleDrawSkillEffect* work = InrWork(task);
    if (!work) return TASK_ERROR;
    if (!work->m_Tween.Step(static_cast<float>(GetBattleStepMs()) / 1000.0f)) {
        work->StartFade();
        task->SetMoveFunc(InrFade, nullptr);
    }
    return TASK_DONE;
}

STaskResult InrAppear(CTaskInfo* task) {
    CWork_BattleDrawSkillEffect* work = InrWork(task);
    if (!work) return TASK_ERROR;
    if (!work->StepPlates(GetBattleStepMs())) {
        // The tween serves purely as a timer: InrHold looks at whether it still runs, not at its
        // value from 0 to 1.
        work->m_Tween.StartMs(SKILL_EFFECT_HOLD_MS, 0, 1, 0);
        task->SetMoveFunc(InrHold, nullptr);
    }
    return TASK_DONE;
}

STaskResult InrDraw(CTaskInfo* task) {
    CWork_BattleDrawSkillEffect* work = InrWork(task);
    if (!work) return TASK_ERROR;
    return DrawBattleHudFrame(&work->m_List, [work](CBattleHudList* list) { return work->Layout(list); });
}

// The kinds whose stored amount is negated for display: a defence-down effect stored as 20 becomes
// -20, which gives it the lowered colour and a rate of 0.8.
bool InrLowers(LONG kind) {
    return kind == EFFECT_ATTACK_DOWN || kind == EFFECT_DEFENCE_DOWN || kind == EFFECT_GAUGE_DOWN;
}

}  // namespace

// Cuts the glyphs out of the texture: digit d spans x from 20d to 20d + 20, so 3 lies at 60..80.
// Glyphs not assigned here stay empty rectangles.
CDigitSprite MakeSkillEffectDigits() {
    SDigitGlyph glyphs[DIGIT_GLYPH_COUNT] = {};
    for (INT d = 0; d < 10; ++d)
        glyphs[d] = {20 * d, 96, 20 * d + 20, 116, 18};
    glyphs[DIGIT_GLYPH_POINT] = {124, 116, 144, 136, 8};
    glyphs[DIGIT_GLYPH_SUFFIX] = {40, 116, 64, 136, 24};
    glyphs[DIGIT_GLYPH_PLUS] = {0, 116, 20, 136, 20};
    glyphs[DIGIT_GLYPH_MINUS] = {20, 116, 40, 136, 20};
    CDigitSprite digits;
    digits.SetGlyphs(glyphs);
    return digits;
}

CWork_BattleDrawSkillEffect::CWork_BattleDrawSkillEffect() {
    // A ramp of no duration resting at 255 keeps the plates opaque through slide-in and hold,
    // until StartFade replaces it.
    for (SFixedRamp& fade : m_Fades)
        fade.Set(0, 255, 255);
}

HRESULT CWork_BattleDrawSkillEffect::Setup(const SCharSkill* skill, LONG mode) {
    if (!skill || (mode != 0 && mode != 1))
        return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Argument.");
    m_Skill = *skill;
    m_Mode = mode;
    const CBattleCtrl& ctrl = g_BattleCtrl;
    // Unless the target mode is 1, only the first target is considered, whatever the count.
    const DWORD count = ctrl.GetTargetMode() == 1 ? ctrl.CountTargets() : 1;
    DWORD counted = 0;
    // Runs over all the slots, not just the targets found, so pointers from an earlier set-up are
    // cleared. Targets past the third are ignored.
    for (DWORD i = 0; i < SKILL_EFFECT_TARGETS; ++i) {
        CBattleChar* target = i < count ? ctrl.GetTarget(i) : nullptr;
        // The side check matters because the side later indexes the position tables and the plate
        // places.
        const bool shown = target && !(target->GetBattleFlags() & BATTLE_CHAR_NO_TARGET) &&
                           target->GetSide() >= 0 && target->GetSide() < static_cast<LONG>(BATTLE_SIDES);
        m_pTargets[i] = shown ? target : nullptr;
        if (!shown) continue;
        ++counted;
        // One side serves the whole display; with targets on both, the last one shown decides.
        m_TargetSide = target->GetSide();
    }
    // 1 is a success code, so FAILED lets it through and StartBattleSkillEffect tests for it
    // separately.
    if (!counted) return 1;
    m_PlateCount = 0;
    for (const SDataEffect& effect : skill->current.effects) {
        if (effect.kind == 0 || effect.kind > SKILL_EFFECT_KIND_LAST) continue;
        // The index counts accepted effects, not positions in the skill, so a skipped first effect
        // leaves no gap and the second takes the top plate. The arrays hold SKILL_EFFECT_PLATES
        // entries.
        const DWORD n = static_cast<DWORD>(m_PlateCount++);
        m_Kinds[n] = static_cast<LONG>(effect.kind);
        m_Values[n] = static_cast<SHORT>(effect.value);
        const INT y = PLATE_TOP + PLATE_STEP * static_cast<INT>(n);
        // Start and end share the same y, so only x moves. Just the places of the targets' side
        // are started.
        m_Places[PlateIndex(n)].Start(SKILL_EFFECT_SLIDE_MS, PLATE_FROM_X[m_TargetSide], y, 0,
                                      PLATE_TO_X[m_TargetSide], y, 0, -1);
    }
    for (DWORD n = static_cast<DWORD>(m_PlateCount); n < SKILL_EFFECT_PLATES; ++n)
        m_Kinds[n] = 0;
    return m_PlateCount ? S_OK : 1;
}

bool CWork_BattleDrawSkillEffect::StepPlates(DWORD dt) {
    bool running = false;
    // The Step call stands left of the || so that it runs even when running is already true;
    // swapped, the places after the first moving one would freeze.
    for (CTween3& place : m_Places)
        running = place.Step(dt) || running;
    for (SFixedRamp& fade : m_Fades)
        running = fade.Step(static_cast<INT>(dt)) || running;
    return running;
}

void CWork_BattleDrawSkillEffect::StartFade() {
    for (SFixedRamp& fade : m_Fades)
        fade.Set(SKILL_EFFECT_FADE_MS, 255, 0);
}

HRESULT CWork_BattleDrawSkillEffect::Layout(CBattleHudList* list) {
    CTexture* texture = GetBattleTexture(BATTLE_TEXTURE_SKILL_EFFECT);
    // Without the texture nothing is drawn, yet the frame counts as successful and the phases go
    // on.
    if (!texture) return S_OK;
    const CDigitSprite digits = MakeSkillEffectDigits();
    const LONG side = m_TargetSide;
    for (DWORD n = 0; n < static_cast<DWORD>(m_PlateCount); ++n) {
        const LONG kind = m_Kinds[n];
        // Guards the icon lookup below, which uses kind - 1 as its index.
        if (kind <= 0 || kind > static_cast<LONG>(SKILL_EFFECT_KIND_LAST)) continue;
        const DWORD index = PlateIndex(n);
        // The ramp holds its value with 16 fraction bits. The clamp keeps the result within the
        // one byte it is shifted into.
        const DWORD alpha = static_cast<DWORD>(std::clamp(m_Fades[index].value >> 16, 0, 255));
        const INT x = static_cast<INT>(m_Places[index].x.GetCurrent());
        const INT y = static_cast<INT>(m_Places[index].y.GetCurrent());
        // From here the sign alone tells raising from lowering, for the colour as well as for the
        // number.
        const INT v = InrLowers(kind) ? -m_Values[n] : m_Values[n];
        const DWORD colour = v > 0 ? RAISED : v < 0 ? LOWERED : UNCHANGED;
        const DWORD faded = alpha << 24 | (colour & 0xFFFFFF);

        list->Sprite(texture, x, y, PLATE_SIZE.cx, PLATE_SIZE.cy, PLATE_SOURCE[side], alpha << 24 | 0xFFFFFF);
        for (DWORD j = 0; j < SKILL_EFFECT_TARGETS; ++j) {
            // An empty target slot or a face without a video texture leaves its position blank;
            // the other faces don't move up.
            CVGSQWTexture* faces = m_pTargets[j] ? m_pTargets[j]->GetTexture(FACE_TEXTURE) : nullptr;
            CTexture* face = faces ? faces->GetVideoTexture() : nullptr;
            if (!face) continue;
            list->Sprite(face, x + FACE_OFFSETS[side][j].x, y + FACE_OFFSETS[side][j].y, FACE_SIZE, FACE_SIZE,
                         HUD_FACE_SOURCE, alpha << 24 | 0xFFFFFF);
        }
        const RECT& icon = ICONS[side][kind - 1];
        const INT iconX = x + ICON_OFFSET[side].x;
        const INT iconY = y + ICON_OFFSET[side].y;
        const INT iconWidth = icon.right - icon.left;
        list->Sprite(texture, iconX, iconY, iconWidth, icon.bottom - icon.top, icon, faded);
        // These two kinds are told by their icon alone and get no number.
        if (kind == EFFECT_NULLIFY || kind == EFFECT_GATHER) continue;
        // Icons differ in width, 64 to 136 units, so the number starts at the right edge of the
        // one drawn.
        const INT valueX = iconX + iconWidth;
        if (kind == EFFECT_HP_RECOVERY) {
            // The amount stays opaque while its plate fades.
            list->Digits(digits, texture, digits.LayoutNumberScaledSuffix(valueX, iconY, v, 1.0f, DIGIT_ALIGN_LEFT),
                         0xFF000000 | colour);
        } else if (kind <= static_cast<LONG>(EFFECT_DEFENCE_DOWN)) {
            // The percentage becomes a factor: 30 shows as 1.3 and -20 as 0.8.
            const float rate = static_cast<float>(v) / 100.0f + 1.0f;
            list->Digits(digits, texture, digits.LayoutDecimal(valueX, iconY, rate, false, DIGIT_ALIGN_LEFT), faded);
            list->Sprite(texture, valueX + TRAILING_OFFSET, iconY, 20, 20, TRAILING_SOURCE, faded);
        } else {
            list->Digits(digits, texture, digits.LayoutSignedNumber(valueX, iconY, v, false, DIGIT_ALIGN_LEFT), faded);
        }
    }
    return S_OK;
}

HRESULT StartBattleSkillEffect(CTaskInfo* parent, CTaskInfo** slot, LONG mode, const SCharSkill* skill) {
    const SBattleSubTaskDesc desc{.what = u"battle skill effect",
                                  .parent = parent,
                                  .slot = slot,
                                  .movePriority = SKILL_EFFECT_MOVE_PRIORITY,
                                  .drawPriority = SKILL_EFFECT_DRAW_PRIORITY,
                                  .move = InrAppear,
                                  .draw = InrDraw,
                                  .shown = true};
    BATTLE_RETURN_IF_FAILED(CreateBattleSubTask<CWork_BattleDrawSkillEffect>(SRC_LOC, desc));
    // Taken from the slot rather than from the creation, so a display that was already there is
    // set up again through the same path.
    CTaskInfo* task = *slot;
    CWork_BattleDrawSkillEffect* work = InrWork(task);
    if (!work) return BattleReportError(SRC_LOC, 0, E_FAIL, u"", u"NewTask Don't Created.");
    const HRESULT hr = work->Setup(skill, mode);  // reports its own failure
    if (FAILED(hr)) return hr;
    // Nothing to show: the task ends through its next move. Until then it is hidden and its draw
    // function replaced, so Layout is not run on a set-up that stopped early.
    if (hr == 1) {
        task->SetMoveFunc(EndBattleSubTask, nullptr);
        SetBattleSubTaskShown(task, false);
        task->SetDrawFunc(TaskDoneFunc, nullptr);
    }
    return S_OK;
}
