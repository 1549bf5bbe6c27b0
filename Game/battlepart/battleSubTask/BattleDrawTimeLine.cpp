/*
 * Orders the fighters' icons, steps their motion and lays out the sprites of the time line and of
 * one fighter's panel. The task's move callback advances the tweens and ramps held in the work
 * object, and the draw callback turns their current values into list entries through Layout. The
 * functions at the end find that object from the task and change its state, so a change shows at
 * the next draw. Data that has changed must be reported through UpdateStatus while m_Copy still
 * holds the old values, since the counts start from that copy.
 */
#include "Game/battlepart/battleSubTask/BattleDrawTimeLine.h"

#include <algorithm>
#include <cmath>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Game/battlepart/battleSubTask/BattleHudChar.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"
#include "Platform/win/Random.h"

namespace {

constexpr DWORD TIME_LINE_MOVE_PRIORITY = 5018;
constexpr DWORD TIME_LINE_DRAW_PRIORITY = 5028;
constexpr SIZE TIME_LINE_LABEL_CELLS{128, 128};
// Offsets from LINE_ORIGIN, one for each slot: the first icon rests at screen x 482 + 88 = 570.
constexpr INT SLOT_X[TIME_LINE_SLOTS] = {88, 150, 208, 265};
constexpr float BOUNCE_SECONDS = 0.3f;

constexpr POINT LINE_ORIGIN{482, 4};
constexpr POINT PANEL_ORIGIN{113, 3};
constexpr POINT SKILL_ORIGIN{151, 61};
// Pieces of the sample's pictures that the layout names only by size.
constexpr RECT LINE_BACKGROUND_SOURCE{0, 400, 320, 436};  // "Btl_Base2.png"
constexpr RECT LINE_STRIP_SOURCE{0, 440, 288, 464};       // "Btl_Base2.png"
constexpr RECT PANEL_FRAME_SOURCE{697, 801, 1017, 861};    // "Btl_Base.png"
constexpr RECT PANEL_STRIP_SOURCE{1, 43, 132, 50};         // "Btl_Base.png"
constexpr RECT SKILL_FRAME_SOURCE{201, 841, 517, 905};     // "Btl_Base.png"
constexpr RECT READY_MARK_SOURCE{256, 0, 316, 36};        // "Btl_Digit.png"
constexpr RECT SEPARATOR_SOURCE{240, 0, 256, 12};         // "Btl_Digit.png"
constexpr RECT DASH_SOURCE{220, 0, 240, 16};              // "Btl_Digit.png"
// Pixel widths of the full bars; Layout multiplies them by a ratio and cuts off the fraction.
constexpr INT PANEL_HP_WIDTH = 179;
constexpr INT PANEL_GAUGE_WIDTH = 132;

CWork_BattleDrawTimeLine* InrWork(CTaskInfo* task) {
    CWork_BattleDrawTimeLine* work = nullptr;
    return task && SUCCEEDED(GetTaskWorkAs(task, &work)) ? work : nullptr;
}

bool InrHas(const CBattleChar* c, DWORD flag) {
    // One matching bit is enough when the mask holds several.
    return (c->GetBattleFlags() & flag) != 0;
}

// Moves entry `from` of the order to `to` (to <= from), the ones between one place back.
void InrMoveTo(STimeLineIcon** order, DWORD from, DWORD to) {
    // The rotation makes the entry at `from` the first of the range and keeps the rest in order:
    // with A B C D, from 2 and to 0 give C A B D. With to equal to from nothing moves.
    std::rotate(order + to, order + from, order + from + 1);
}

STaskResult InrMove(CTaskInfo* task) {
    CWork_BattleDrawTimeLine* work = InrWork(task);
    if (!work) return TASK_ERROR;
    work->Step(GetBattleStepMs());
    return TASK_DONE;
}

STaskResult InrDraw(CTaskInfo* task) {
    CWork_BattleDrawTimeLine* work = InrWork(task);
    if (!work) return TASK_ERROR;
    return DrawBattleHudFrame(
        &work->m_List, [work](CBattleHudList* list) { return work->Layout(list); }, u"BattleDrawTimeLine");
}

}  // namespace

// Builds the order in four passes that depend on their sequence: sort by key, bring chained
// fighters ahead, put the acting one first, then hand out slots. Icons left without a slot stay
// invisible.
void CWork_BattleDrawTimeLine::Arrange() {
    m_OrderCount = 0;
    for (DWORD i = 0; i < TIME_LINE_ICONS; ++i) {
        STimeLineIcon& icon = m_Icons[i];
        icon.visible = 0;
        icon.character = g_BattleCtrl.GetCharacter(i / BATTLE_SIDE_SLOTS, i % BATTLE_SIDE_SLOTS);
        // The tween is left alone here, so an icon that drops out and later returns slides in from
        // where it last stood.
        icon.slotX = TIME_LINE_START_X;
        icon.slotY = 0;
        if (!icon.character || icon.character->IsDead()) continue;
        LONG remaining = 0;
        icon.character->GetGaugeRemainingRatio(&remaining, nullptr);
        // One number orders both waiting and ready fighters: 300 remaining gives 300, while two
        // ready fighters with overflows of 40 and 10 give -40 and -10. Ascending order is then
        // -40, -10, 300, the longest ready first.
        icon.sortKey = remaining != 0 ? remaining : -icon.character->GetGaugeOverflow();
        m_pOrder[m_OrderCount++] = &icon;
    }
    // After pass i the smallest remaining key stands at i; with at most six entries the quadratic
    // cost doesn't matter.
    for (DWORD i = 0; i < m_OrderCount; ++i)
        for (DWORD j = i + 1; j < m_OrderCount; ++j)
            if (m_pOrder[i]->sortKey > m_pOrder[j]->sortKey) std::swap(m_pOrder[i], m_pOrder[j]);
    // Chained fighters ahead; one found later goes further ahead.
    for (DWORD i = 0; i < m_OrderCount; ++i) {
        if (InrHas(m_pOrder[i]->character, HUD_CHAR_CHAINED)) continue;
        // A move to i shifts just the entries i to j, so the scan can go on at j + 1 without
        // missing one. With A, B chained, C and D chained, i = 0 gives B A C D and then D B A C.
        for (DWORD j = i + 1; j < m_OrderCount; ++j)
            if (InrHas(m_pOrder[j]->character, HUD_CHAR_CHAINED)) InrMoveTo(m_pOrder, j, i);
    }
    // This runs after the chained pass so that the acting fighter ends up in front of the chained
    // ones.
    for (DWORD j = 0; j < m_OrderCount; ++j)
        if (InrHas(m_pOrder[j]->character, BATTLE_CHAR_ACTING)) InrMoveTo(m_pOrder, j, 0);
    for (DWORD i = 0; i < std::min(m_OrderCount, TIME_LINE_SLOTS); ++i) {
        STimeLineIcon& icon = *m_pOrder[i];
        icon.visible = 1;
        icon.slotX = SLOT_X[i];
        const INT x = static_cast<INT>(icon.position.x.GetCurrent());
        const INT y = static_cast<INT>(icon.position.y.GetCurrent());
        // The slide starts at the present position, so a new arrangement during a slide bends the
        // motion instead of making the icon jump.
        icon.position.Start(TIME_LINE_SLIDE_MS, x, y, 0, icon.slotX, icon.slotY, 0, -1);
    }
}

// Starts one half of the pulse; Step calls it again with the other direction when that half ends.
// The acting fighter pulses to 255 in 300 ms, another ready fighter to 128 in 800 ms.
void CWork_BattleDrawTimeLine::InrStartGlowPulse(bool fromZero) {
    const bool acting = m_pChar == g_BattleCtrl.GetHead();
    const float peak = acting ? 255.0f : 128.0f;
    const DWORD ms = acting ? 300 : 800;
    m_GlowTween.StartMs(ms, fromZero ? 0 : peak, fromZero ? peak : 0, 0);
    m_GlowPhase = fromZero ? 1 : 0;  // where the pulse goes: 1 up, 0 down
}

// Two time units are in use: the icon positions and the shake take milliseconds, the plain tweens
// take seconds.
void CWork_BattleDrawTimeLine::Step(DWORD dt) {
    const float seconds = static_cast<float>(dt) / 1000.0f;
    for (STimeLineIcon& icon : m_Icons) {
        icon.position.Step(dt);
        // A finished half turns round at once. Hidden icons are stepped too, so the marks keep a
        // common beat and one that appears later joins it.
        if (!icon.bounceTween.Step(seconds)) {
            icon.bounce = icon.bounce ? 0 : 1;
            if (icon.bounce)
                icon.bounceTween.Start(BOUNCE_SECONDS, 0, 1, 1);
            else
                icon.bounceTween.Start(BOUNCE_SECONDS, 1, 0, -1);
        }
    }
    m_TrailTween.Step(seconds);
    m_HpTween.Step(seconds);
    m_GaugeTween.Step(seconds);
    // The glow tween advances only while the ready flag is set, because the flag is tested before
    // Step is called. Phase 0 means the last half went down, so the next one rises.
    if (m_pChar && InrHas(m_pChar, HUD_CHAR_READY) && !m_GlowTween.Step(seconds))
        InrStartGlowPulse(m_GlowPhase == 0);
    m_Shake.Step(static_cast<INT>(dt));
    SCharSkill* skill = m_pChar ? GetBattleChosenSkill(m_pChar) : nullptr;
    // The label text is set again only when the skill pointer changes. Layout reads the cached
    // pointer as well, so a newly chosen skill appears after the next move step.
    if (skill != m_pCachedSkill) {
        m_pCachedSkill = skill;
        if (skill) m_SkillLabel.SetText(skill->current.shortName);
    }
}

// Compares the live fighter with m_Copy to find what changed. Without the flag no count is
// started, and one already running is not stopped.
HRESULT CWork_BattleDrawTimeLine::UpdateStatus(bool animate) {
    if (!m_pChar) return S_OK;
    if (animate) {
        if (m_pChar->GetHp() != m_Copy.GetHp())
            m_HpTween.StartMs(800, static_cast<float>(m_Copy.GetHp()), static_cast<float>(m_pChar->GetHp()), 0);
        LONG before = 0, now = 0;
        m_Copy.GetActiveGaugeRatio(&before, nullptr);
        m_pChar->GetActiveGaugeRatio(&now, nullptr);
        if (now != before) m_GaugeTween.StartMs(800, static_cast<float>(before), static_cast<float>(now), 0);
    }
    if (!InrHas(m_pChar, HUD_CHAR_READY)) {
        // A start of length zero with zero values serves as the stop and leaves the glow dark;
        // phase 0 makes a later pulse begin by rising.
        m_GlowTween.Start(0, 0, 0, 0);
        m_GlowPhase = 0;
    } else if (!m_GlowTween.IsRunning()) {
        if (InrHas(m_pChar, BATTLE_CHAR_ACTING))
            m_GlowTween.StartMs(300, 0, 255, 0);
        else
            m_GlowTween.StartMs(800, 0, 128, 0);
        m_GlowPhase = 1;
    }
    // The copy must come last: taken earlier, it would equal the live data and no difference would
    // be found above.
    return m_Copy.CopyFrom(m_pChar);
}

// Adds the lower pieces first and the overlays after them. A texture that is null leaves out its
// own pieces while the rest is still laid out.
HRESULT CWork_BattleDrawTimeLine::Layout(CBattleHudList* list) {
    CTexture* base = GetBattleTexture(BATTLE_TEXTURE_BASE);
    CTexture* base2 = GetBattleTexture(BATTLE_TEXTURE_BASE2);
    CTexture* digit = GetBattleTexture(BATTLE_TEXTURE_DIGIT);
    if (base2) {
        list->Sprite(base2, LINE_ORIGIN.x, LINE_ORIGIN.y, 320, 36, LINE_BACKGROUND_SOURCE, 0xFFFFFFFF);
        list->Sprite(base2, LINE_ORIGIN.x + 10, LINE_ORIGIN.y + 6, 288, 24, LINE_STRIP_SOURCE, 0xFFFFFFFF);
    }
    const CBattleChar* acting = g_BattleCtrl.GetHead();
    for (const STimeLineIcon& icon : m_Icons) {
        CBattleChar* c = icon.character;
        CTexture* picture = c ? GetBattleIconTexture(c) : nullptr;
        if (!icon.visible || !picture) continue;
        const INT x = LINE_ORIGIN.x + static_cast<INT>(icon.position.x.GetCurrent());
        const INT y = LINE_ORIGIN.y + static_cast<INT>(icon.position.y.GetCurrent());
        // While a fighter acts, members of its own side who are neither acting nor ready turn
        // grey. The other side stays lit, and so does everyone when nobody acts.
        const bool lit =
            !acting || acting->GetSide() != c->GetSide() || c == acting || c->IsGaugeReady();
        list->Sprite(picture, x, y, 64, 64, HUD_FACE_SOURCE, lit ? 0xFFFFFFFF : HUD_GREY);
        const bool ready = c->IsGaugeReady();
        if (ready && !InrHas(c, BATTLE_CHAR_ACTING) && digit) {
            // The tween runs between 0 and 1, so the mark sinks by up to 5 pixels.
            const INT drop = static_cast<INT>(5 * icon.bounceTween.GetCurrent());
            list->Sprite(digit, x - 27, y + 32 + drop, 60, 36, READY_MARK_SOURCE, 0xFFFFFFFF);
        }
        // The red hit overlay takes precedence; the white turn blink is added only when the
        // fighter isn't reacting to a hit.
        if (IsBattleHitReacting(c))
            list->Sprite(picture, x, y, 64, 64, HUD_FACE_SOURCE, 0xFFFF0000, EHudBlend::Add);
        else if (InrHas(c, BATTLE_CHAR_ACTING))
            list->Sprite(picture, x, y, 64, 64, HUD_FACE_SOURCE,
                         static_cast<DWORD>(GetBattleBlinkAlpha(c)) << 24 | 0xFFFFFF, EHudBlend::Add);
    }
    if (!m_pChar) return S_OK;

    INT px = PANEL_ORIGIN.x;
    INT py = PANEL_ORIGIN.y;
    // With a non-negative random number the offset is -3 to 2 across and -1 or 0 down, drawn anew
    // at each layout. The skill frame below uses its own origin and stands still.
    if (m_Shake.remaining > 0) {
        px += Platform::rand() % 6 - 3;
        py += Platform::rand() % 2 - 1;
    }
    if (base) {
        list->Sprite(base, px, py, 320, 60, PANEL_FRAME_SOURCE, 0xFFFFFFFF);
        list->Sprite(base, px + 173, py + 45, 131, 7, PANEL_STRIP_SOURCE, 0xFFFFFFFF);
    }
    const bool down = m_pChar->IsDead();
    const DWORD white = down ? HUD_GREY : 0xFFFFFFFF;
    if (digit) {
        const LONG maxHp = m_pChar->GetMaxHp();
        // The counted value is shown while the tween runs and the live HP afterwards, so bar and
        // number move together.
        const LONG hp = m_HpTween.IsRunning() ? static_cast<LONG>(m_HpTween.GetCurrent()) : m_pChar->GetHp();
        // A maximum below 1 gives an empty bar instead of a division by zero.
        const float hpRatio = maxHp >= 1 ? static_cast<float>(hp) / maxHp : 0.0f;
        const float trail = m_TrailTween.IsRunning() ? m_TrailTween.GetCurrent() : static_cast<float>(m_TrailHp);
        const float trailRatio = maxHp >= 1 ? trail / maxHp : 0.0f;
        // The trail is added before the HP bar, so it shows where the bar has already shrunk. With
        // a maximum of 200, a trail of 150 is 134 pixels wide and 100 HP is 89.
        list->Plain(px + 116, py + 29, static_cast<INT>(trailRatio * PANEL_HP_WIDTH), 3, 0xFFFF0000);
        if (hpRatio >= 1.0f)
            list->Cut(digit, px + 115, py + 28, PANEL_HP_WIDTH, 8, HUD_HP_FULL_SOURCE, 0xFFFFFFFF);
        else
            list->Cut(digit, px + 115, py + 28, static_cast<INT>(hpRatio * PANEL_HP_WIDTH), 8, HUD_HP_TINTED_SOURCE,
                      CCharData::GetHpColor(hp, maxHp));
        // The half is an integer division: with a maximum of 101 the limit is 50, and 50 HP still
        // counts as white.
        const DWORD hpColour = down ? HUD_GREY : hp < maxHp / 2 ? CCharData::GetHpColor(hp, maxHp) : 0xFFFFFFFF;
        list->Digits(m_Digits, digit, m_Digits.LayoutNumber(px + 201, py + 17, hp, DIGIT_ALIGN_RIGHT), hpColour);
        list->Sprite(digit, px + 204, py + 17, 16, 12, SEPARATOR_SOURCE, white);
        list->Digits(m_Digits, digit, m_Digits.LayoutNumber(px + 214, py + 17, maxHp, DIGIT_ALIGN_LEFT), white);

        const SBattleGaugeView g = GetBattleGaugeView(m_pChar, &m_GaugeTween, m_GaugePreview);
        if (!down) {
            const INT gx = px + 174;
            const INT gy = py + 46;
            // The preview goes in before the main bar, so it shows where it reaches beyond that
            // bar.
            if (g.preview != 0)
                list->Cut(digit, gx, gy, static_cast<INT>(PANEL_GAUGE_WIDTH * g.previewRatio), 8,
                          HUD_GAUGE_TINTED_SOURCE, g.preview > 0 ? HUD_GAIN : HUD_LOSS);
            if (g.mainRatio >= 1.0f)
                list->Cut(digit, gx, gy, PANEL_GAUGE_WIDTH, 8, HUD_GAUGE_FULL_SOURCE, 0xFFFFFFFF);
            else
                list->Cut(digit, gx, gy, static_cast<INT>(PANEL_GAUGE_WIDTH * g.mainRatio), 8,
                          HUD_GAUGE_TINTED_SOURCE, g.barColour);
            if (InrHas(m_pChar, HUD_CHAR_READY)) {
                // Rounding and clamping keep the value in one byte, so the shift by 24 fills just
                // the alpha part of the colour.
                const DWORD alpha =
                    static_cast<DWORD>(std::clamp(static_cast<INT>(std::lround(m_GlowTween.GetCurrent())), 0, 255));
                list->Sprite(digit, px + 168, py + 41, 144, 18, HUD_GLOW_SOURCE, alpha << 24 | 0xFFFFFF,
                             EHudBlend::Add);
            }
        }
        const DWORD gaugeColour = down ? HUD_GREY : g.preview > 0 ? HUD_GAIN : g.preview < 0 ? HUD_LOSS : 0xFFFFFFFF;
        list->Digits(m_Digits, digit, m_Digits.LayoutNumber(px + 230, py + 40, g.shown, DIGIT_ALIGN_RIGHT), gaugeColour);
        list->Sprite(digit, px + 235, py + 40, 16, 12, SEPARATOR_SOURCE, white);
        list->Digits(m_Digits, digit, m_Digits.LayoutNumber(px + 243, py + 40, g.target, DIGIT_ALIGN_LEFT), white);
    }

    if (base) list->Sprite(base, SKILL_ORIGIN.x, SKILL_ORIGIN.y, 316, 64, SKILL_FRAME_SOURCE, 0xFFFFFFFF);
    const SCharSkill* skill = m_pCachedSkill;
    if (skill) list->Label(&m_SkillLabel, SKILL_ORIGIN.x + 52, SKILL_ORIGIN.y + 15, skill->current.shortName, 255, 0xFFFFFF);
    if (!digit) return S_OK;
    const INT cx = SKILL_ORIGIN.x + 191;
    const INT cy = SKILL_ORIGIN.y + 42;
    // An attack below 1 is shown as dashes, the same as having no skill.
    if (skill && skill->current.attack >= 1) {
        SSkillGrowthDiff diff{};
        diff.Clear();
        const HRESULT hr = diff.Compute(&skill->base, &skill->current, (skill->flags & SKILL_FLAG_COLUMN1) != 0);
        // A failure ends the layout here; the entries added before it remain in the list.
        if (FAILED(hr)) return hr;
        list->Digits(m_Digits, digit, m_Digits.LayoutNumber(cx, cy, skill->current.attack, DIGIT_ALIGN_CENTRE),
                     BattleBgrToArgb(diff.GetColor(1)));
    } else {
        // Three dashes of 20 pixels cover cx - 30 to cx + 30, centred like the number they
        // replace.
        for (const INT dx : {-30, -10, 10})
            list->Sprite(digit, cx + dx, cy, 20, 16, DASH_SOURCE, 0xFFFFFFFF);
    }
    return S_OK;
}

HRESULT CreateBattleTimeLine(CTaskInfo* parent, CTaskInfo** slot) {
    const SBattleSubTaskDesc desc{.what = u"battle time line",
                                  .parent = parent,
                                  .slot = slot,
                                  .movePriority = TIME_LINE_MOVE_PRIORITY,
                                  .drawPriority = TIME_LINE_DRAW_PRIORITY,
                                  .move = InrMove,
                                  .draw = InrDraw,
                                  .shown = false};
    return CreateBattleSubTask<CWork_BattleDrawTimeLine>(
        SRC_LOC, desc, nullptr, [](CTaskInfo*, CWork_BattleDrawTimeLine* work) {
            work->m_Digits = MakeBattlePanelDigits();
            // The label's creation result is the result of the whole setup callback.
            return work->m_SkillLabel.Create(&g_Graphics, nullptr, 1, &TIME_LINE_LABEL_CELLS);
        });
}

HRESULT ArrangeBattleTimeLine(CTaskInfo* task) {
    if (CWork_BattleDrawTimeLine* work = InrWork(task)) work->Arrange();
    return S_OK;
}

HRESULT SetBattleTimeLineChar(CTaskInfo* task, CBattleChar* character) {
    CWork_BattleDrawTimeLine* work = InrWork(task);
    if (!work) return S_OK;
    // The pointer is kept and read at later steps and draws, so the fighter must outlive its stay
    // here or be replaced with null first.
    work->m_pChar = character;
    if (!character) return S_OK;
    work->m_TrailHp = character->GetHp();
    const HRESULT hr = work->m_Copy.CopyFrom(character);
    return FAILED(hr) ? BattleReportError(SRC_LOC, 0, hr, u"BattleDrawTimeLine", u"Error.") : S_OK;
}

HRESULT UpdateBattleTimeLineStatus(CTaskInfo* task, bool animate) {
    CWork_BattleDrawTimeLine* work = InrWork(task);
    const HRESULT hr = work ? work->UpdateStatus(animate) : S_OK;
    return FAILED(hr) ? BattleReportError(SRC_LOC, 0, hr, u"BattleDrawTimeLine", u"Error.") : S_OK;
}

HRESULT ResetBattleTimeLineTrail(CTaskInfo* task) {
    CWork_BattleDrawTimeLine* work = InrWork(task);
    if (!work || !work->m_pChar) return S_OK;
    work->m_TrailHp = work->m_pChar->GetHp();
    // With the tween stopped, Layout falls back to m_TrailHp, which was just set to the live HP.
    work->m_TrailTween.Start(0, 0, 0, 0);
    return S_OK;
}

HRESULT AnimateBattleTimeLineTrail(CTaskInfo* task) {
    CWork_BattleDrawTimeLine* work = InrWork(task);
    if (!work || !work->m_pChar) return S_OK;
    // The start is the last target, not the value on screen: after 100 to 70, a second call at 50
    // HP runs from 70 to 50 even if the first was still moving. Storing the target at once lets
    // Layout hold it when the tween ends.
    const INT old = work->m_TrailHp;
    work->m_TrailHp = work->m_pChar->GetHp();
    work->m_TrailTween.StartMs(400, static_cast<float>(old), static_cast<float>(work->m_TrailHp), -1);
    return S_OK;
}

HRESULT ShakeBattleTimeLine(CTaskInfo* task, CBattleChar* character) {
    CWork_BattleDrawTimeLine* work = InrWork(task);
    // Layout tests only the time remaining of this ramp; the offsets come from the random numbers.
    if (work && character && character == work->m_pChar) work->m_Shake.Set(200, 200, 0);
    return S_OK;
}

HRESULT StopBattleTimeLineGlow(CTaskInfo* task, CBattleChar* character) {
    CWork_BattleDrawTimeLine* work = InrWork(task);
    if (work && character && character == work->m_pChar) {
        work->m_GlowTween.Start(0, 0, 0, 0);
        work->m_GlowPhase = 0;
    }
    return S_OK;
}

HRESULT SetBattleTimeLinePreview(CTaskInfo* task, CBattleChar* character, INT value) {
    CWork_BattleDrawTimeLine* work = InrWork(task);
    // The value stays until another call replaces it; 0 removes the preview strip.
    if (work && character && character == work->m_pChar && !character->IsDead()) work->m_GaugePreview = value;
    return S_OK;
}

// A piece that Layout newly cuts from this picture has to be added here too; pieces of the other
// two pictures don't belong in the list.
std::vector<RECT> GetTimeLineBasePieces() { return {PANEL_FRAME_SOURCE, PANEL_STRIP_SOURCE, SKILL_FRAME_SOURCE}; }
