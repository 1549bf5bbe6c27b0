/*
 * Keeps three skill names on screen, previous, current and next, and moves them along one slot at
 * a time. Skills, labels and places are parallel arrays indexed by ESkillNameSlot.
 * StartBattleSkillName fills the current slot, SetBattleSkillNameNext brings in the next one, and
 * AdvanceBattleSkillName starts the slides and switches the task to InrAdvancing. That steps until
 * nothing moves, then Shift renames the slots and the task returns to InrIdle. The skills are held
 * as plain pointers that Layout and Shift read later, so they must outlive their stay in a slot.
 */
#include "Game/battlepart/battleSubTask/BattleDrawSkillName.h"

#include <algorithm>
#include <string>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"
#include "Game/datachar/SkillData.h"

namespace {

constexpr DWORD SKILL_NAME_MOVE_PRIORITY = 5027;
constexpr DWORD SKILL_NAME_DRAW_PRIORITY = 5037;
constexpr SIZE SKILL_NAME_LABEL_CELLS{128, 128};
constexpr WORD SKILL_NAME_FONT_SIZE = 18;
constexpr INT APPEAR_MS = 300;
// The same time as APPEAR_MS for the tweens, which are stepped in seconds while the fades take
// milliseconds. Change both together, or the fades and the scaling end apart.
constexpr float APPEAR_SECONDS = 0.3f;
// The rise starts here, 21 units above the current slot's resting y of 171, not from the resting
// place itself.
constexpr POINT CURRENT_LEAVES_FROM{264, 150};

constexpr RECT BASE_SOURCE{160, 312, 454, 340};
constexpr SIZE BASE_SIZE{294, 28};
constexpr POINT LABEL_OFFSET{27, 4};
constexpr SIZE TYPE_SIZE{256, 28};
constexpr SIZE SIDE_CELL_SIZE{40, 28};
// The cells lie directly under the eight type plates of the same texture, which take 8 * 28 = 224
// lines.
constexpr RECT SIDE_CELL_SOURCE[2] = {{0, 224, 40, 252}, {40, 224, 80, 252}};
constexpr RECT EMBLEM_SOURCE{0, 212, 40, 252};
// Puts the centre of the 40 by 40 emblem at (5, 8) from the type plate's place, with the three
// marker centres around it.
constexpr POINT EMBLEM_OFFSET{-15, -12};
constexpr SIZE MARKER_SIZE{20, 24};
// Markers are placed by their centre so that they stay put while their size changes.
struct SMarker {
    DWORD bit;
    POINT centre;  // from the type plate's place
    RECT source;
};
constexpr SMarker MARKERS[3] = {{0x1, {5, 1}, {40, 212, 60, 236}},
                                {0x2, {-5, 17}, {60, 212, 80, 236}},
                                {0x4, {14, 16}, {80, 212, 100, 236}}};

// The side cell's x from the type plate by the type index.
INT InrSideCellX(DWORD type) {
    // The cell moves right with the number of attribute bits set: none, one (types 1 to 3), two (4
    // to 6) or all three.
    return type == 0 ? 111 : type <= 3 ? 133 : type <= 6 ? 157 : 180;
}

// The skill's short name, which its record need not terminate.
std::u16string InrShortName(const SCharSkill* skill) {
    const WCHAR* name = skill->current.shortName;
    // Without a terminator the search stops at the end of the array and the whole field becomes
    // the name.
    return std::u16string(name, std::find(name, name + SKILL_SHORT_NAME_UNITS, u'\0'));
}

// Drops the ramp's 16 fraction bits and keeps the result in 0..255, as callers shift it into the
// top byte of a colour.
DWORD InrAlpha(const SFixedRamp& ramp) {
    return static_cast<DWORD>(std::clamp(ramp.value >> 16, 0, 255));
}

// Null for a null task or other work. The move and draw functions treat that as an error, while
// the calls for the next skill and the advance answer S_OK.
CWork_BattleDrawSkillName* InrWork(CTaskInfo* task) {
    CWork_BattleDrawSkillName* work = nullptr;
    return task && SUCCEEDED(GetTaskWorkAs(task, &work)) ? work : nullptr;
}

STaskResult InrIdle(CTaskInfo* task) {
    CWork_BattleDrawSkillName* work = InrWork(task);
    if (!work) return TASK_ERROR;
    // Whether something still runs doesn't matter here: the appearing and the slide-in simply play
    // out and no phase follows them.
    work->Step(GetBattleStepMs());
    return TASK_DONE;
}

STaskResult InrAdvancing(CTaskInfo* task) {
    CWork_BattleDrawSkillName* work = InrWork(task);
    if (!work) return TASK_ERROR;
    // Step covers the fades and scales too, so an advance begun while the current skill is still
    // appearing waits for the longest of them before the slots shift.
    if (work->Step(GetBattleStepMs())) return TASK_DONE;
    if (const HRESULT hr = work->Shift(); FAILED(hr)) {
        BattleReportError(SRC_LOC, 0, hr, u"", u"Error.");
        return TASK_ERROR;
    }
    task->SetMoveFunc(InrIdle, nullptr);
    return TASK_DONE;
}

STaskResult InrDraw(CTaskInfo* task) {
    CWork_BattleDrawSkillName* work = InrWork(task);
    if (!work) return TASK_ERROR;
    return DrawBattleHudFrame(&work->m_List, [work](CBattleHudList* list) { return work->Layout(list); });
}

}  // namespace

DWORD GetSkillTypeIndex(DWORD attribute) {
    // Value 3 is two bits and value 4 a single one, so the table swaps them to keep single bits at
    // 1 to 3 and pairs at 4 to 6. For example 0x4 gives 3 and 0x5 gives 6.
    static constexpr DWORD TYPES[8] = {0, 1, 2, 4, 3, 5, 6, 7};  // by the three bits' value
    return TYPES[attribute & 0x7];
}

// Must run before SetCurrent, SetNext or Shift, which put text on these labels. The first failure
// ends the loop and leaves the later labels unmade.
HRESULT CWork_BattleDrawSkillName::CreateLabels() {
    for (CBattleTextLabel& label : m_Labels) {
        BATTLE_RETURN_IF_FAILED(label.Create(&g_Graphics, nullptr, 1, &SKILL_NAME_LABEL_CELLS));
        label.SetFontSize(SKILL_NAME_FONT_SIZE);
        label.SetEdgeColour(BATTLE_LABEL_BLACK_EDGE);
        label.SetEdgeLevel(BATTLE_LABEL_BLACK_EDGE_LEVEL);
    }
    return S_OK;
}

HRESULT CWork_BattleDrawSkillName::SetCurrent(SCharSkill* skill) {
    if (!skill) return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Argument.");
    m_pSkills[SKILL_NAME_CURRENT] = skill;
    BATTLE_RETURN_IF_FAILED(m_Labels[SKILL_NAME_CURRENT].SetText(InrShortName(skill).c_str()));
    m_MarkerFade.Set(APPEAR_MS, 0, 255);
    // This fade and the base scale below are shared by all three slots, so starting them affects a
    // previous or next plate on screen as well.
    m_LabelFade.Set(APPEAR_MS, 0, 255);
    m_MarkerScale.Start(APPEAR_SECONDS, 1.4f, 1.0f, -1);
    m_PlateScale.Start(APPEAR_SECONDS, 0.1f, 1.0f, -1);
    m_BaseScale.Start(APPEAR_SECONDS, 0.1f, 1.0f, -1);
    const POINT at = SKILL_NAME_CURRENT_PLACE;
    // A duration of 0 with equal ends puts the plate in place without a slide.
    m_Places[SKILL_NAME_CURRENT].Start(0, at.x, at.y, 0, at.x, at.y, 0, 0);
    return S_OK;
}

HRESULT CWork_BattleDrawSkillName::SetNext(SCharSkill* skill) {
    if (!skill) return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Argument.");
    m_pSkills[SKILL_NAME_NEXT] = skill;
    BATTLE_RETURN_IF_FAILED(m_Labels[SKILL_NAME_NEXT].SetText(InrShortName(skill).c_str()));
    const POINT from = SKILL_NAME_NEXT_FROM;
    const POINT to = SKILL_NAME_NEXT_PLACE;
    // Only x changes, from 720 to 284. The label's alpha is not restarted, as it belongs to the
    // shared fade.
    m_Places[SKILL_NAME_NEXT].Start(SKILL_NAME_SLIDE_MS, from.x, from.y, 0, to.x, to.y, 0, -1);
    return S_OK;
}

void CWork_BattleDrawSkillName::Advance() {
    // Compares the pointers, so it also returns when both slots are empty. With no next but a
    // current skill it goes on, and the current one still leaves.
    if (m_pSkills[SKILL_NAME_NEXT] == m_pSkills[SKILL_NAME_CURRENT]) return;
    CTween3& next = m_Places[SKILL_NAME_NEXT];
    const POINT to = SKILL_NAME_CURRENT_PLACE;
    // Starts from where the plate is now, so an advance during the slide-in carries on from there
    // instead of jumping to the waiting place.
    next.Start(SKILL_NAME_SLIDE_MS, static_cast<INT>(next.x.GetCurrent()), static_cast<INT>(next.y.GetCurrent()), 0,
               to.x, to.y, 0, -1);
    if (!m_pSkills[SKILL_NAME_CURRENT]) return;
    const POINT from = CURRENT_LEAVES_FROM;
    const POINT up = SKILL_NAME_PREVIOUS_PLACE;
    m_Places[SKILL_NAME_CURRENT].Start(SKILL_NAME_SLIDE_MS, from.x, from.y, 0, up.x, up.y, 0, -1);
}

HRESULT CWork_BattleDrawSkillName::Shift() {
    // The order matters: each slot is copied on before it is overwritten, and the emptied next
    // slot is no longer drawn.
    m_pSkills[SKILL_NAME_PREVIOUS] = m_pSkills[SKILL_NAME_CURRENT];
    m_pSkills[SKILL_NAME_CURRENT] = m_pSkills[SKILL_NAME_NEXT];
    m_pSkills[SKILL_NAME_NEXT] = nullptr;
    if (SCharSkill* current = m_pSkills[SKILL_NAME_CURRENT]) {
        // Used for the name and the place. It also starts the appear animation, which the
        // zero-length ramps and tweens below cancel; without them the plate that has just slid in
        // would open again from 0.1.
        BATTLE_RETURN_IF_FAILED(SetCurrent(current));
        m_MarkerFade.Set(0, 255, 255);
        m_LabelFade.Set(0, 255, 255);
        m_MarkerScale.Start(0, 1.0f, 1.0f, 0);
        m_PlateScale.Start(0, 1.0f, 1.0f, 0);
        m_BaseScale.Start(0, 1.0f, 1.0f, 0);
    }
    if (SCharSkill* previous = m_pSkills[SKILL_NAME_PREVIOUS]) {
        // The labels stay with their slots when the pointers move, so the name has to be written
        // to the previous slot's label as well.
        BATTLE_RETURN_IF_FAILED(m_Labels[SKILL_NAME_PREVIOUS].SetText(InrShortName(previous).c_str()));
        const POINT at = SKILL_NAME_PREVIOUS_PLACE;
        m_Places[SKILL_NAME_PREVIOUS].Start(0, at.x, at.y, 0, at.x, at.y, 0, 0);
    }
    return S_OK;
}

// Ramps and places take milliseconds, the scales seconds. Each Step call stands left of the || so
// that it runs even when an earlier one has already reported movement.
bool CWork_BattleDrawSkillName::Step(DWORD dt) {
    const float seconds = static_cast<float>(dt) / 1000.0f;
    bool running = m_MarkerFade.Step(static_cast<INT>(dt));
    running = m_LabelFade.Step(static_cast<INT>(dt)) || running;
    running = m_MarkerScale.Step(seconds) || running;
    running = m_PlateScale.Step(seconds) || running;
    running = m_BaseScale.Step(seconds) || running;
    for (CTween3& place : m_Places)
        running = place.Step(dt) || running;
    return running;
}

HRESULT CWork_BattleDrawSkillName::Layout(CBattleHudList* list) {
    CTexture* base = GetBattleTexture(BATTLE_TEXTURE_BASE);
    CTexture* digit = GetBattleTexture(BATTLE_TEXTURE_DIGIT);
    CTexture* types = GetBattleTexture(BATTLE_TEXTURE_SKILL_TYPE);
    const DWORD labelAlpha = InrAlpha(m_LabelFade);
    // Draws one slot's base and name. The callers check that the slot holds a skill; a missing
    // base texture drops the bar but not the text.
    const auto slot = [&](DWORD n) {
        const INT x = static_cast<INT>(m_Places[n].x.GetCurrent());
        const INT y = static_cast<INT>(m_Places[n].y.GetCurrent());
        // The top edge stays fixed, so the bar opens downwards: at scale 0.1 its 28 units are cut
        // to 2.
        const INT height = static_cast<INT>(static_cast<float>(BASE_SIZE.cy) * m_BaseScale.GetCurrent());
        if (base) list->Sprite(base, x, y, BASE_SIZE.cx, height, BASE_SOURCE, 0xFFFFFFFF);
        list->Label(&m_Labels[n], x + LABEL_OFFSET.x, y + LABEL_OFFSET.y, m_Labels[n].GetText(),
                    static_cast<INT>(labelAlpha), 0xFFFFFF);
    };
    if (m_pSkills[SKILL_NAME_PREVIOUS]) slot(SKILL_NAME_PREVIOUS);
    if (const SCharSkill* current = m_pSkills[SKILL_NAME_CURRENT]) {
        slot(SKILL_NAME_CURRENT);
        const DWORD attribute = current->current.attribute;
        const DWORD type = GetSkillTypeIndex(attribute);
        const POINT at = SKILL_NAME_TYPE_PLACE;
        const INT plateHeight = static_cast<INT>(static_cast<float>(TYPE_SIZE.cy) * m_PlateScale.GetCurrent());
        if (types) {
            const RECT plate{0, static_cast<LONG>(28 * type), TYPE_SIZE.cx, static_cast<LONG>(28 * type + 28)};
            list->Sprite(types, at.x, at.y, TYPE_SIZE.cx, plateHeight, plate, 0xFFFFFFFF);
            // Without a fighter or its define data the first cell is used.
            const SCharDefineData* define = m_pChar ? m_pChar->GetDefine() : nullptr;
            const RECT& cell = SIDE_CELL_SOURCE[define && (define->flags & 0x1) ? 1 : 0];
            list->Sprite(types, at.x + InrSideCellX(type), at.y, SIDE_CELL_SIZE.cx,
                         static_cast<INT>(static_cast<float>(SIDE_CELL_SIZE.cy) * m_PlateScale.GetCurrent()), cell,
                         0xFFFFFFFF);
        }
        if (digit) {
            list->Sprite(digit, at.x + EMBLEM_OFFSET.x, at.y + EMBLEM_OFFSET.y, 40, 40, EMBLEM_SOURCE, 0xFFFFFFFF);
            const float scale = m_MarkerScale.GetCurrent();
            const INT w = static_cast<INT>(static_cast<float>(MARKER_SIZE.cx) * scale);
            // The size is cut to whole units: at scale 1.4 the height of 24 becomes 33.
            const INT h = static_cast<INT>(static_cast<float>(MARKER_SIZE.cy) * scale);
            for (const SMarker& marker : MARKERS) {
                if (!(attribute & marker.bit)) continue;
                // All markers shown share the shrinking scale, but only the one for bit 0x1 fades
                // in; the others are opaque from the first frame.
                const DWORD alpha = marker.bit == 0x1 ? InrAlpha(m_MarkerFade) : 255;
                // Subtracting half the scaled size keeps the centre fixed: at full size the first
                // marker's left edge is 239 + 5 - 10 = 234.
                list->Sprite(digit, at.x + marker.centre.x - w / 2, at.y + marker.centre.y - h / 2, w, h,
                             marker.source, alpha << 24 | 0xFFFFFF);
            }
        }
    }
    if (m_pSkills[SKILL_NAME_NEXT]) slot(SKILL_NAME_NEXT);
    return S_OK;
}

HRESULT StartBattleSkillName(CTaskInfo* parent, CTaskInfo** slot, CBattleChar* character, SCharSkill* skill) {
    const SBattleSubTaskDesc desc{.what = u"battle skill name",
                                  .parent = parent,
                                  .slot = slot,
                                  .movePriority = SKILL_NAME_MOVE_PRIORITY,
                                  .drawPriority = SKILL_NAME_DRAW_PRIORITY,
                                  .move = InrIdle,
                                  .draw = InrDraw,
                                  .shown = true};
    return CreateBattleSubTask<CWork_BattleDrawSkillName>(
        SRC_LOC, desc, nullptr, [character, skill](CTaskInfo*, CWork_BattleDrawSkillName* work) {
            // The labels come first because SetCurrent writes the skill's name on one of them.
            BATTLE_RETURN_IF_FAILED(work->CreateLabels());
            work->m_pChar = character;
            return work->SetCurrent(skill);
        });
}

HRESULT SetBattleSkillNameNext(CTaskInfo* task, CBattleChar* character, SCharSkill* skill) {
    CWork_BattleDrawSkillName* work = InrWork(task);
    if (!work) return S_OK;
    // The fighter is replaced only once the skill has been accepted. Layout reads the fighter for
    // the side cell beside the current skill, so that cell changes with this call and not with the
    // advance.
    BATTLE_RETURN_IF_FAILED(work->SetNext(skill));
    work->m_pChar = character;
    return S_OK;
}

HRESULT AdvanceBattleSkillName(CTaskInfo* task, CBattleChar* character) {
    CWork_BattleDrawSkillName* work = InrWork(task);
    if (!work) return S_OK;
    work->Advance();
    work->m_pChar = character;
    // Set even when Advance moved nothing: InrAdvancing then finds no slide to wait for and shifts
    // as soon as any other animation has ended.
    task->SetMoveFunc(InrAdvancing, nullptr);
    return S_OK;
}
