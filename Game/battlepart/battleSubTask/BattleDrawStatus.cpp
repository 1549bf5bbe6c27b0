/*
 * Keeps per-fighter display state for the battle's bottom panel, animates it and lays out a frame
 * in one of two modes. The task's first move call binds fighters to m_Entries, and later calls
 * advance the tweens and shakes held there. Outside calls find entries through FindEntry or walk
 * the array, and start or stop those animations; drawing reads the resulting values when it fills
 * m_List. Until the binding has run the entries hold no character, so refreshes, trails and shakes
 * pass over them.
 */
#include "Game/battlepart/battleSubTask/BattleDrawStatus.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"

namespace {

constexpr DWORD STATUS_MOVE_PRIORITY = 5019;
constexpr DWORD STATUS_DRAW_PRIORITY = 5029;
constexpr SIZE STATUS_LABEL_CELLS{128, 128};

// The source is 112 pixels high and is drawn 127 high, so the bar is stretched vertically.
constexpr RECT BOTTOM_BAR_SOURCE{0, 53, 805, 165};
constexpr RECT HEADER_SOURCE{0, 392, 656, 406};
// This 178 pixel strip is squeezed to 158 when drawn at x 32. It ends at 190, just before the
// right strip at 191, which is also where DrawMiniPanel puts its backing (32 + 159).
constexpr RECT MINI_HEADER_LEFT_SOURCE{0, 392, 178, 405};
constexpr RECT MINI_HEADER_RIGHT_SOURCE{387, 392, 521, 405};
// Indexed by the fighter's own side, then by how many of that side were already placed, not by
// slot.
constexpr POINT ROW_PLACES[2][BATTLE_SIDE_SLOTS] = {{{134, 508}, {134, 536}, {134, 564}},
                                                     {{134, 458}, {134, 458}, {134, 458}}};
constexpr POINT FOCUS_HEADER{134, 554};
// Indexed by side. Row 0 starts right under the focus header (554 + 14 = 568), and DrawPanel
// repeats its 569 for the highlight, so the two must change together.
constexpr POINT FOCUS_ROW[2] = {{134, 569}, {134, 525}};
constexpr POINT MINI_PLACES[BATTLE_SIDE_SLOTS] = {{32, 499}, {32, 527}, {32, 555}};

// Gives null both for a null task and for a failed work lookup. The move and draw functions turn
// that into TASK_ERROR, while operations such as RefreshBattleStatus answer S_OK.
CWork_BattleDrawStatus* InrWork(CTaskInfo* task) {
    CWork_BattleDrawStatus* work = nullptr;
    return task && SUCCEEDED(GetTaskWorkAs(task, &work)) ? work : nullptr;
}

bool InrIsReady(const CBattleChar* c) {
    return (c->GetBattleFlags() & HUD_CHAR_READY) != 0;
}

// The tween is overwritten with zeros because InrGaugeBars uses its current value as alpha without
// asking whether the fighter is ready.
void InrStopGlow(SStatusPanelEntry& e) {
    e.glowTween.Start(0, 0, 0, 0);
    e.glowPhase = 0;
}

// Positions without a fighter are skipped and keep a null character, which the other loops test
// for. The first failure ends the binding, leaving earlier entries bound.
HRESULT InrBindEntries(CWork_BattleDrawStatus* work) {
    for (DWORD side = 0; side < BATTLE_SIDES; ++side) {
        for (DWORD slot = 0; slot < BATTLE_SIDE_SLOTS; ++slot) {
            CBattleChar* c = g_BattleCtrl.GetCharacter(side, slot);
            if (!c) continue;
            // Side 1, slot 2 lands in entry 1 * 3 + 2 = 5.
            SStatusPanelEntry& e = work->m_Entries[side * BATTLE_SIDE_SLOTS + slot];
            e.character = c;
            // Trail and kept copy both start from the present state, so the first refresh or trail
            // animates only what changed since binding.
            e.trailValue = c->GetHp();
            HRESULT hr = e.keptCopy.CopyFrom(c);
            if (SUCCEEDED(hr)) hr = e.nameLabel.Create(&g_Graphics, nullptr, 1, &STATUS_LABEL_CELLS);
            e.nameLabel.SetFontSize(20);
            e.nameLabel.SetEdgeColour(BATTLE_LABEL_BLACK_EDGE);
            e.nameLabel.SetEdgeLevel(BATTLE_LABEL_BLACK_EDGE_LEVEL);
            if (SUCCEEDED(hr)) hr = e.nameLabel.SetText(c->GetDisplayName());
            if (FAILED(hr)) return BattleReportError(SRC_LOC, 0, hr, u"", u"Error.");
        }
    }
    return S_OK;
}

// The tweens take seconds and the shake ramp takes whole milliseconds, so both forms of the same
// step are used.
STaskResult InrStep(CTaskInfo* task) {
    CWork_BattleDrawStatus* work = InrWork(task);
    if (!work) return TASK_ERROR;
    const DWORD dt = GetBattleStepMs();
    const float seconds = static_cast<float>(dt) / 1000.0f;
    const CBattleChar* acting = g_BattleCtrl.GetHead();
    for (SStatusPanelEntry& e : work->m_Entries) {
        if (e.character) {
            e.trailTween.Step(seconds);
            e.hpCounter.Step(seconds);
            e.gaugeCounter.Step(seconds);
            // The ready test comes first, so the glow of a fighter who is not ready isn't
            // advanced. A finished half pulse is followed at once by the opposite half: phase 1
            // rises from 0 to the peak, phase 0 falls back to 0.
            if (InrIsReady(e.character) && !e.glowTween.Step(seconds)) {
                // Strength and speed are chosen anew for each half pulse: 255 over 300 ms for the
                // head of the control, 128 over 800 ms for others.
                const bool isActing = e.character == acting;
                const float peak = isActing ? 255.0f : 128.0f;
                const DWORD ms = isActing ? 300 : 800;
                if (e.glowPhase == 1)
                    e.glowTween.StartMs(ms, 0, peak, 0);
                else
                    e.glowTween.StartMs(ms, peak, 0, 0);
                e.glowPhase = e.glowPhase == 1 ? 0 : 1;
            }
        }
        e.shake.Step(static_cast<INT>(dt));
    }
    return TASK_DONE;
}

// Replaces itself with InrStep once binding succeeds, so the entries are bound a single time.
STaskResult InrInit(CTaskInfo* task) {

    CWork_BattleDrawStatus* work = InrWork(task);
    if (!work) return TASK_ERROR;
    if (FAILED(InrBindEntries(work))) return TASK_ERROR;
    task->SetMoveFunc(InrStep, nullptr);
    return TASK_DONE;
}

// Both draw modes share this frame wrapper and differ only in the layout member passed in.
STaskResult InrDrawWith(CTaskInfo* task, HRESULT (CWork_BattleDrawStatus::*layout)(CBattleHudList*)) {
    CWork_BattleDrawStatus* work = InrWork(task);
    if (!work) return TASK_ERROR;
    return DrawBattleHudFrame(&work->m_List, [work, layout](CBattleHudList* list) { return (work->*layout)(list); });
}

STaskResult InrDrawNormal(CTaskInfo* task) {
    return InrDrawWith(task, &CWork_BattleDrawStatus::LayoutNormal);
}

STaskResult InrDrawFocus(CTaskInfo* task) {
    return InrDrawWith(task, &CWork_BattleDrawStatus::LayoutFocus);
}

// Takes the location from the caller, so the report points at the operation that was misused and
// not at this helper.
HRESULT InrInvalid(const SSrcLoc* location) {
    return BattleReportError(location, 0, E_INVALIDARG, u"", u"Invalid Argument.");
}

}  // namespace

// Null must be refused before the search, since an unbound entry also holds null and would match
// it.
SStatusPanelEntry* CWork_BattleDrawStatus::FindEntry(const CBattleChar* character) {
    if (!character) return nullptr;
    for (SStatusPanelEntry& e : m_Entries)
        if (e.character == character) return &e;
    return nullptr;
}

// The bottom bar is drawn even while the panels are switched off, unlike in LayoutFocus, which
// then draws nothing.
HRESULT CWork_BattleDrawStatus::LayoutNormal(CBattleHudList* list) {
    CTexture* base = GetBattleTexture(BATTLE_TEXTURE_BASE);
    if (base) list->Sprite(base, 0, 475, 805, 127, BOTTOM_BAR_SOURCE, 0xFFFFFFFF);
    if (!m_PanelsShown) return S_OK;
    if (base) list->Sprite(base, 134, 492, 656, 14, HEADER_SOURCE, 0xFFFFFFFF);
    DWORD used[2] = {};
    for (DWORD slot = 0; slot < BATTLE_SIDE_SLOTS; ++slot) {
        CBattleChar* c = g_BattleCtrl.GetCharacter(0, slot);
        // The side is used as an index into used and ROW_PLACES, so values other than 0 and 1 have
        // to be dropped here. Three slots are visited, so a side's count can't run past its three
        // places.
        if (!c || c->GetSide() < 0 || c->GetSide() > 1) continue;
        const DWORD side = static_cast<DWORD>(c->GetSide());
        const POINT at = ROW_PLACES[side][used[side]++];
        const HRESULT hr = DrawPanel(list, at.x, at.y, side, slot, c, false);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CWork_BattleDrawStatus::LayoutFocus(CBattleHudList* list) {
    if (!m_PanelsShown) return S_OK;
    CTexture* base = GetBattleTexture(BATTLE_TEXTURE_BASE);
    if (base) list->Sprite(base, 0, 475, 805, 127, BOTTOM_BAR_SOURCE, 0xFFFFFFFF);
    // A chosen fighter wins over the head. If neither exists, the large row is left out and the
    // small panels are still drawn.
    CBattleChar* focus = m_pFocusChar ? m_pFocusChar : g_BattleCtrl.GetHead();
    if (focus && focus->GetSide() >= 0 && focus->GetSide() <= 1) {
        if (base) list->Sprite(base, FOCUS_HEADER.x, FOCUS_HEADER.y, 656, 14, HEADER_SOURCE, 0xFFFFFFFF);
        const POINT at = FOCUS_ROW[focus->GetSide()];
        // Side and slot go in as 0 whatever the fighter's real position is. The focus highlight
        // ignores the slot, and side 0 lets the mark columns be drawn.
        const HRESULT hr = DrawPanel(list, at.x, at.y, 0, 0, focus, true);
        if (FAILED(hr)) return hr;
    }
    if (base) {
        list->Sprite(base, 32, 483, 158, 13, MINI_HEADER_LEFT_SOURCE, 0xFFFFFFFF);
        list->Sprite(base, 191, 483, 134, 13, MINI_HEADER_RIGHT_SOURCE, 0xFFFFFFFF);
    }
    DWORD used = 0;
    for (DWORD slot = 0; slot < BATTLE_SIDE_SLOTS; ++slot) {
        CBattleChar* c = g_BattleCtrl.GetCharacter(0, slot);
        // Skipping the focus fighter closes the gap: with slot 1 in focus, slots 0 and 2 take the
        // places at y 499 and 527. When the focus is not one of these three, all three places can
        // be filled.
        if (!c || c == focus) continue;
        const POINT at = MINI_PLACES[used++];
        const HRESULT hr = DrawMiniPanel(list, at.x, at.y, 0, slot, c);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT StartBattleStatus(CTaskInfo* parent, CTaskInfo** slot) {
    const SBattleSubTaskDesc desc{.what = u"battle status panel",
                                  .parent = parent,
                                  .slot = slot,
                                  .movePriority = STATUS_MOVE_PRIORITY,
                                  .drawPriority = STATUS_DRAW_PRIORITY,
                                  .move = InrInit,
                                  .draw = InrDrawNormal,
                                  .shown = false};
    return CreateBattleSubTask<CWork_BattleDrawStatus>(SRC_LOC, desc, nullptr,
                                                       [](CTaskInfo*, CWork_BattleDrawStatus* work) {
                                                           // Digits are ready from creation, while the entries
                                                           // wait for InrInit.
                                                           work->m_Digits = MakeBattlePanelDigits();
                                                           return S_OK;
                                                       });
}

HRESULT ShowBattleStatus(CTaskInfo* task, bool shown) {
    return SetBattleSubTaskShown(task, shown);
}

HRESULT SetBattleStatusDrawMode(CTaskInfo* task, bool focus) {
    CWork_BattleDrawStatus* work = InrWork(task);
    if (!work) return S_OK;
    // Because the choice is cleared here, SetBattleStatusFocusChar has to be called after the mode
    // is set, not before.
    work->m_pFocusChar = nullptr;
    task->SetDrawFunc(focus ? InrDrawFocus : InrDrawNormal, nullptr);
    return S_OK;
}

HRESULT RefreshBattleStatus(CTaskInfo* task, bool animate) {
    CWork_BattleDrawStatus* work = InrWork(task);
    if (!work) return S_OK;
    for (SStatusPanelEntry& e : work->m_Entries) {
        CBattleChar* c = e.character;
        if (!c) continue;
        if (animate) {
            // With a kept HP of 500 and a present one of 320, the counter runs from 500 to 320,
            // and DrawPanel shows its value while it runs.
            if (c->GetHp() != e.keptCopy.GetHp())
                e.hpCounter.StartMs(STATUS_COUNTER_MS, static_cast<float>(e.keptCopy.GetHp()),
                                    static_cast<float>(c->GetHp()), 0);
            LONG before = 0, now = 0;
            e.keptCopy.GetActiveGaugeRatio(&before, nullptr);
            c->GetActiveGaugeRatio(&now, nullptr);
            if (now != before)
                e.gaugeCounter.StartMs(STATUS_COUNTER_MS, static_cast<float>(before), static_cast<float>(now), 0);
        }
        if (!InrIsReady(c)) {
            InrStopGlow(e);
        } else if (!e.glowTween.IsRunning()) {
            // The first rise goes by the acting flag; InrStep picks later halves by comparing with
            // the head.
            if (c->GetBattleFlags() & BATTLE_CHAR_ACTING)
                e.glowTween.StartMs(300, 0, 255, 0);
            else
                e.glowTween.StartMs(800, 0, 128, 0);
            // Phase 0 makes InrStep follow this rise with a fall.
            e.glowPhase = 0;
        }
        // Must come after the comparisons, which need the old values. It is also done without
        // animation, so a change taken over silently is not counted up later.
        const HRESULT hr = e.keptCopy.CopyFrom(c);
        if (FAILED(hr)) return BattleReportError(SRC_LOC, 0, hr, u"", u"Error.");
    }
    return S_OK;
}

HRESULT ResetBattleStatusTrail(CTaskInfo* task) {
    CWork_BattleDrawStatus* work = InrWork(task);
    if (!work) return S_OK;
    for (SStatusPanelEntry& e : work->m_Entries) {
        if (!e.character) continue;
        e.trailValue = e.character->GetHp();
        // Stopping the tween matters as much as the new value, because GetStatusTrailHp prefers a
        // running tween to trailValue.
        e.trailTween.Start(0, 0, 0, 0);
    }
    return S_OK;
}

HRESULT StartBattleStatusTrail(CTaskInfo* task) {
    CWork_BattleDrawStatus* work = InrWork(task);
    if (!work) return S_OK;
    for (SStatusPanelEntry& e : work->m_Entries) {
        if (!e.character) continue;
        // The old value is saved first because trailValue takes the destination right away. From
        // 500 to 320, the tween supplies the moving number and trailValue already holds 320 for
        // when it ends.
        const INT old = e.trailValue;
        e.trailValue = e.character->GetHp();
        e.trailTween.StartMs(STATUS_TRAIL_MS, static_cast<float>(old), static_cast<float>(e.trailValue), -1);
    }
    return S_OK;
}

HRESULT ShakeBattleStatus(CTaskInfo* task, CBattleChar* character) {
    CWork_BattleDrawStatus* work = InrWork(task);
    if (!work) return S_OK;
    if (!character) return InrInvalid(SRC_LOC);
    if (SStatusPanelEntry* e = work->FindEntry(character)) {
        // The ramp is 16.16 fixed point: 200 * 65536 falling by 65536 per millisecond reaches 0
        // after 200 ms. DrawPanel looks only at remaining.
        e->shake.remaining = STATUS_SHAKE_MS;
        e->shake.increment = -65536;
        e->shake.value = STATUS_SHAKE_MS * 65536;
        e->shake.target = 0;
    }
    return S_OK;
}

HRESULT StopBattleStatusGlow(CTaskInfo* task, CBattleChar* character) {
    CWork_BattleDrawStatus* work = InrWork(task);
    if (!work) return S_OK;
    if (!character) return InrInvalid(SRC_LOC);
    if (SStatusPanelEntry* e = work->FindEntry(character)) InrStopGlow(*e);
    return S_OK;
}

HRESULT SetBattleStatusGaugePreview(CTaskInfo* task, CBattleChar* character, INT value) {
    CWork_BattleDrawStatus* work = InrWork(task);
    if (!work) return S_OK;
    if (!character) return InrInvalid(SRC_LOC);
    // A fighter who is down keeps the preview set earlier.
    if (character->IsDead()) return S_OK;
    if (SStatusPanelEntry* e = work->FindEntry(character)) e->gaugePreview = value;
    return S_OK;
}

HRESULT SetBattleStatusPanelsShown(CTaskInfo* task, INT shown) {
    if (CWork_BattleDrawStatus* work = InrWork(task)) work->m_PanelsShown = shown;
    return S_OK;
}

HRESULT SetBattleStatusFocusChar(CTaskInfo* task, CBattleChar* character) {
    // Null is accepted and hands the focus back to the head of the control.
    if (CWork_BattleDrawStatus* work = InrWork(task)) work->m_pFocusChar = character;
    return S_OK;
}

// The pointer leads into the work's own array, so it must not be kept beyond the task's work.
SStatusPanelEntry* GetBattleStatusEntry(CTaskInfo* task, const CBattleChar* character) {
    CWork_BattleDrawStatus* work = InrWork(task);
    return work ? work->FindEntry(character) : nullptr;
}

HRESULT GetBattleStatusTrailValue(CTaskInfo* task, const CBattleChar* character, INT* value) {
    // A null task succeeds without writing to value, so callers should give it a starting value. A
    // fighter without an entry is an error here, unlike in ShakeBattleStatus.
    if (!task) return S_OK;
    if (!character || !value) return InrInvalid(SRC_LOC);
    const SStatusPanelEntry* e = GetBattleStatusEntry(task, character);
    if (!e) return InrInvalid(SRC_LOC);
    *value = GetStatusTrailHp(*e);
    return S_OK;
}
