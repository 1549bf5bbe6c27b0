#include "Game/battlepart/battlecommon/BattleChar.h"

#include <cstring>

#include "Game/battlepart/battlecommon/BattleCommon.h"

namespace {

constexpr INT kPulseMs = 50;
constexpr INT kBlinkMs = 300;
constexpr INT kBlinkTop = 255;

// Definition names of the preference groups; groups 3 to 5 have none.
struct SPreferenceName {
    const WCHAR* name;
    DWORD group;
};
constexpr SPreferenceName kPreferenceNames[] = {
    {u"CH002a", 0}, {u"CH002b", 0}, {u"CH008", 1}, {u"CH018a", 2}, {u"CH018b", 2},
};

// Decision kinds that aim at a row, and the row.
LONG AimedRow(LONG kind) {
    switch (kind) {
        case AI_TARGET_AREA_A:
            return 0;
        case AI_TARGET_AREA_B:
            return 1;
        case AI_TARGET_AREA_C:
            return 2;
        default:
            return -1;
    }
}

bool SameName(const WCHAR* a, const WCHAR* b) {
    return std::char_traits<WCHAR>::compare(a, b, std::char_traits<WCHAR>::length(b) + 1) == 0;
}

HRESULT Report(const SSrcLoc* location, HRESULT hr) { return BattleReportError(location, 0, hr, u"", u"Error."); }

}  // namespace

CBattleChar::CBattleChar() { Clear(); }

CBattleChar::~CBattleChar() { Clear(); }

void CBattleChar::Clear() {
    m_Flags = 0;
    SetTarget(nullptr);
    m_pSelectedSkill = m_pShownSkill = m_pQueuedSkill = nullptr;
    m_Control = 0;
    m_AI.Clear();
    std::fill(std::begin(m_Preferences), std::end(m_Preferences), SHORT{0});
    m_DisplayWord = 0;
    for (CVGSQWTexture& texture : m_Textures)
        texture.Release();
    m_Shake = {};
    m_Pulse = {};
    m_Blink = {};
    CCharData::Clear();
}

HRESULT CBattleChar::Setup(CTaskInfo* task, LONG side, LONG row, CCharData* source) {
    if (!task || !source || side < 0 || side >= 2 || row < 0 || row > 3)
        return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Argument.");
    Clear();
    HRESULT hr = CopyFrom(source);
    if (FAILED(hr)) return Report(SRC_LOC, hr);
    // The copy brings the source's own side and row; the battle's win.
    SetSide(side);
    SetArea(row);
    hr = UpdateStats(true);
    if (FAILED(hr)) return Report(SRC_LOC, hr);
    ApplySkillBonuses();

    m_Flags |= BATTLE_CHAR_SET_UP;
    m_Control = static_cast<SHORT>(source->GetPresetValueA());
    hr = LoadAI(source);
    if (FAILED(hr)) return Report(SRC_LOC, hr);
    if (m_Control == 0 && row < static_cast<LONG>(GRID_ROWS)) {
        SCharSkill* shown = GetGridSkill(static_cast<DWORD>(row), 1);
        m_pShownSkill = shown ? shown : GetGridSkill(static_cast<DWORD>(row), 0);
    }
    return S_OK;
}

HRESULT CBattleChar::LoadAI(CCharData* source) {
    m_AI.Clear();
    m_Flags &= ~BATTLE_CHAR_AI_LOADED;
    if (!source) return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Argument.");
    const SCharDefineData* define = source->GetDefine();
    if (!define) return Report(SRC_LOC, E_FAIL);
    if (!define->aiText[0]) return 1;
    const HRESULT hr = m_AI.Load(AI_ARCHIVE_NAME, define->aiText);
    if (FAILED(hr)) return Report(SRC_LOC, hr);
    m_Flags |= BATTLE_CHAR_AI_LOADED;
    return S_OK;
}

HRESULT CBattleChar::LoadTextures(const WCHAR* archiveName, const WCHAR* containerName) {
    for (DWORD i = 0; i < BATTLE_CHAR_TEXTURES; ++i) {
        CVGSQWTexture& texture = m_Textures[i];
        texture.Release();
        const SCharDefineData* define = GetDefine();
        const WCHAR* name = define ? define->battleFiles[BATTLE_CHAR_TEXTURES - 1 - i] : u"";
        if (!name[0]) continue;
        HRESULT hr = texture.Load(archiveName, containerName, name);
        if (SUCCEEDED(hr)) hr = texture.CreateVideoTexture();
        if (FAILED(hr)) return Report(SRC_LOC, hr);
    }
    return S_OK;
}

const WCHAR* CBattleChar::GetDefinitionText() const { return GetDefine() ? GetDefine()->aiText : u""; }

void CBattleChar::SetPreference(DWORD group, SHORT value) {
    if (group < BATTLE_CHAR_PREFERENCE_GROUPS) m_Preferences[group] = value;
}

void CBattleChar::SetSelectedSkill(SCharSkill* skill) {
    m_pSelectedSkill = skill;
    if (skill) m_pShownSkill = skill;
}

bool CBattleChar::TakeQueuedSkill() {
    const bool none = !m_pQueuedSkill;
    SetSelectedSkill(m_pQueuedSkill);
    m_pQueuedSkill = nullptr;
    return none;
}

void CBattleChar::ClearAction() {
    m_pSelectedSkill = nullptr;
    SetGaugeRemaining(0);
}

void CBattleChar::SetTarget(CBattleChar* target) {
    m_pTarget = target;
    m_TargetSide = target ? target->GetSide() : -1;
    m_TargetRow = target ? target->GetArea() : -1;
}

void CBattleChar::SetTargetSideRow(LONG side, LONG row) {
    m_pTarget = nullptr;
    m_TargetSide = side;
    m_TargetRow = row;
}

HRESULT CBattleChar::DecideAction(CActionAIDecisionFactor* situation) {
    if (!(m_Flags & BATTLE_CHAR_AI_LOADED)) return 1;
    if (m_Control == 0) return S_OK;
    HRESULT hr = m_AI.Validate(situation);
    if (SUCCEEDED(hr)) hr = m_AI.Decide(situation);
    if (FAILED(hr)) return Report(SRC_LOC, hr);
    const LONG slot = situation->GetSkillSlot();
    SCharSkill* skill = slot >= 0 ? GetEquippedSkill(static_cast<DWORD>(slot)) : nullptr;
    SetSelectedSkill(skill);
    if (!skill) return S_OK;
    return InrDecideTarget(situation, situation->GetTargetCode(), skill);
}

HRESULT CBattleChar::InrDecideTarget(const CActionAIDecisionFactor* situation, LONG kind, SCharSkill* skill) {
    CBattleChar* target = nullptr;
    if (kind >= AI_TARGET_OPPONENT1 && kind < AI_TARGET_OPPONENT1 + static_cast<LONG>(AI_OPPONENTS))
        target = situation->GetOpponent(static_cast<DWORD>(kind - AI_TARGET_OPPONENT1));
    if (!target && skill->current.targetKind == SKILL_TARGET_SINGLE) target = ChooseByPreference(situation);
    SetTarget(target);
    const LONG row = AimedRow(kind);
    if (target && row >= 0) m_TargetRow = row;
    return S_OK;
}

CBattleChar* CBattleChar::ChooseByPreference(const CActionAIDecisionFactor* situation) const {
    if (!situation) return nullptr;
    auto valueOf = [this](const CBattleChar* c) -> SHORT {
        const SCharDefineData* define = c ? c->GetDefine() : nullptr;
        if (!define) return 0;
        for (const SPreferenceName& entry : kPreferenceNames)
            if (SameName(define->name, entry.name)) return m_Preferences[entry.group];
        return 0;
    };
    CBattleChar* best = situation->GetOpponent(0);
    SHORT bestValue = valueOf(best);
    for (DWORD i = 1; i < AI_OPPONENTS; ++i) {
        CBattleChar* candidate = situation->GetOpponent(i);
        const SHORT value = valueOf(candidate);
        if (value > bestValue) {
            best = candidate;
            bestValue = value;
        }
    }
    return best;
}

bool CBattleChar::UseSelectedSkill() {
    SCharSkill* skill = m_pSelectedSkill;
    if (!skill) return false;
    skill->UseOnce();
    if (!skill->HasUses()) skill->StartReload();
    ConsumeActiveGauge(skill->current.gaugeCost);
    AddGaugeRemaining(skill->current.gaugeCost);
    return true;
}

HRESULT CBattleChar::MoveRow() {
    static constexpr LONG kColumn2[BATTLE_CHAR_ROWS] = {2, 0, 1};
    static constexpr LONG kColumn3[BATTLE_CHAR_ROWS] = {1, 2, 0};
    const SCharSkill* skill = m_pSelectedSkill;
    const LONG row = GetArea();
    if (!skill || !(skill->current.targetFlags & SKILL_ROW_MOVE) || row < 0 || row >= static_cast<LONG>(BATTLE_CHAR_ROWS))
        return 1;
    const DWORD r = static_cast<DWORD>(row);
    if (GetGridSkill(r, 2) == skill) {
        SetArea(kColumn2[r]);
        return S_OK;
    }
    if (GetGridSkill(r, 3) == skill) {
        SetArea(kColumn3[r]);
        return S_OK;
    }
    return 1;
}

HRESULT CBattleChar::SetGaugeForSelectedSkill() {
    if (SetGaugeTargetForSkill(m_pSelectedSkill)) m_pSelectedSkill = nullptr;
    return S_OK;
}

void CBattleChar::OnGaugeReady() {
    if (m_Control == 0)
        FillActiveGauge();
    else
        SetActiveGauge(m_stats.gaugeMax);
}

SHORT CBattleChar::GetSkillRowValue(LONG index) const {
    const SCharSkill* skill = GetShownSkill();
    if (!skill || index > 2) return 0;
    const WORD* values = skill->current.defence;
    if (skill->current.targetKind == SKILL_TARGET_SINGLE && m_TargetRow >= 0 && m_TargetRow <= 2) {
        if (index < 0) index = 0;
        const DWORD which = index < m_TargetRow ? 0 : index == m_TargetRow ? 1 : 2;
        return static_cast<SHORT>(values[which]);
    }
    return index < 0 ? 0 : static_cast<SHORT>(values[index]);
}

DWORD CBattleChar::CollectRowSkills(DWORD flag, SCharSkill* out[GRID_COLUMNS]) const {
    const LONG row = GetArea();
    if (row < 0 || row >= static_cast<LONG>(GRID_ROWS)) return 0;
    DWORD count = 0;
    for (DWORD column = 0; column < GRID_COLUMNS; ++column) {
        SCharSkill* skill = GetGridSkill(static_cast<DWORD>(row), column);
        if (!skill || !(skill->current.targetFlags & flag)) continue;
        if (out) out[count] = skill;
        ++count;
    }
    return count;
}

void CBattleChar::StartShake(INT durationMs) { m_Shake.Set(durationMs, durationMs, 0); }

bool CBattleChar::TickShake(INT elapsedMs) {
    if (m_Pulse.remaining <= 0) m_Pulse.Set(kPulseMs, 0, 1);
    m_Pulse.Step(elapsedMs);
    m_Shake.Step(elapsedMs);
    return m_Shake.remaining > 0;
}

bool CBattleChar::IsShakePulse() const { return m_Shake.remaining > 0 && m_Pulse.remaining <= 0; }

void CBattleChar::TickBlink(INT elapsedMs) {
    if (!(m_Flags & BATTLE_CHAR_ACTING)) return;
    if (m_Blink.remaining <= 0) {
        const bool atTop = (m_Blink.value >> 16) >= kBlinkTop;
        m_Blink.Set(kBlinkMs, atTop ? kBlinkTop : 0, atTop ? 0 : kBlinkTop);
    }
    m_Blink.Step(elapsedMs);
}
