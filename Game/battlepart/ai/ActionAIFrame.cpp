/*
 * Loads rule records into routines keyed by id and walks them through installed hooks. Load groups
 * the records by routine id; Validate then tries every rule of every routine, while
 * EvaluateRoutine runs one routine and stops at the first rule that applies. In both walks a
 * failure code ends the work at once, whereas 1 only means that a condition or action did not
 * apply. Hooks must be set before either walk.
 */
#include "Game/battlepart/ai/ActionAIFrame.h"

#include <exception>
#include <new>

#include "Common/Utilitys/DataEntry.h"
#include "Game/datachar/RecordFields.h"

namespace {
// The archive and entry names after Clear, until a Load completes.
constexpr const WCHAR* kNoName = u"???";
}  // namespace

// The calls must follow the record's field order: routine id, then kind, test and operand for each
// condition, then selector and candidates. Moving one would shift the values read after it.
HRESULT CActionAIDataLoader::ReadRecord(HANDLE file, LsReadField field, LsReadText text,
                                        SActionAIDataFileElement* r) {
    CRecordReader in(this, file, field, text);
    in.Num(r->routineId);
    for (SActionAICondition& c : r->rule.conditions)
        in.Num(c.kind).Num(c.test).Num(c.operand);
    return in.Num(r->rule.action.selector).Nums(r->rule.action.candidates).Result();
}

HRESULT CActionAIRoutine::AddRule(const SActionAIRule* rule) {
    if (!rule) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    // Checked before adding, so a routine holds at most AI_MAX_RULES rules.
    if (m_rules.size() >= AI_MAX_RULES)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : more than %u rules in one routine", AI_MAX_RULES);
    // Growing the list can throw, and the exception is turned into E_FAIL so that callers only
    // deal with result codes.
    try {
        m_rules.push_back(*rule);
    } catch (const std::exception& e) {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : %hs", e.what());
    }
    return S_OK;
}

CActionAIFrame::CActionAIFrame() = default;

CActionAIFrame::~CActionAIFrame() {
    Clear();
}

HRESULT CActionAIFrame::Load(const WCHAR* archiveName, const WCHAR* entryName) {
    if (!archiveName || !entryName) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    CArchiveReader entry;
    HRESULT hr = OpenDataEntry(&entry, archiveName, entryName);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s - %s", archiveName, entryName);
    CActionAIDataLoader table;
    hr = table.Load(entry.GetHandle());
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s - %s", archiveName, entryName);

    // Done only after the whole table was read, so a missing or unreadable entry leaves the
    // current routines in place. A failure in the loop below leaves the routines built so far,
    // with the names still unset.
    Clear();
    for (DWORD i = 0; i < table.GetCount(); ++i) {
        const SActionAIDataFileElement* record = table.GetRecord(i);
        // Records of one routine need not be adjacent: ids 5, 7, 5 give routine 5 two rules and
        // routine 7 one. Rules keep their record order, which is also their priority.
        CActionAIRoutine* routine = FindRoutine(record->routineId);
        if (!routine) {
            hr = CreateRoutine(record->routineId, &routine);
            if (FAILED(hr))
                return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s - %s record %u", archiveName, entryName, i);
        }
        hr = routine->AddRule(&record->rule);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s - %s record %u", archiveName, entryName, i);
    }
    m_archiveName = archiveName;
    m_entryName = entryName;
    return S_OK;
}

void CActionAIFrame::Clear() {
    m_routines.clear();
    m_archiveName = kNoName;
    m_entryName = kNoName;
}

// The map keeps ownership, so the returned pointer is valid only until Clear or the next
// successful read in Load.
CActionAIRoutine* CActionAIFrame::FindRoutine(WORD id) const {
    const auto it = m_routines.find(id);
    return it == m_routines.end() ? nullptr : it->second.get();
}

HRESULT CActionAIFrame::CreateRoutine(WORD id, CActionAIRoutine** out) {
    if (!out) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    *out = nullptr;
    // Id 0 is what a reset decision factor carries, so a factor without a routine id can never
    // match a routine.
    if (id == 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : routine id 0");
    if (FindRoutine(id)) return LogHr(E_AI_ROUTINE_EXISTS, SRC_LOC, LOG_ERROR, u"error : routine %u exists", id);
    std::unique_ptr<CActionAIRoutine> routine(new (std::nothrow) CActionAIRoutine);
    if (!routine) return LogDxAndPass(SRC_LOC, E_OUTOFMEMORY);
    // Taken before the move below, which empties the unique_ptr.
    CActionAIRoutine* made = routine.get();
    try {
        m_routines.emplace(id, std::move(routine));
    } catch (const std::exception& e) {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : %hs", e.what());
    }
    *out = made;
    return S_OK;
}

HRESULT CActionAIFrame::SetHooks(ActionAIConditionHook condition, ActionAIActionHook action,
                                 ActionAINoActionHook noAction) {
    m_conditionHook = condition;
    m_actionHook = action;
    m_noActionHook = noAction;
    return S_OK;
}

void CActionAIFrame::SetLog(IActionAILogInterface* log) {
    // A null log selects the built-in dummy, so the walks can pass m_log on without a check.
    m_log = log ? log : &m_dummyLog;
}

SActionAIEvalContext CActionAIFrame::InrContext(WORD routineId, DWORD ruleNumber, const SActionAIRule* rule) const {
    return {m_archiveName.c_str(), m_entryName.c_str(), routineId, ruleNumber, rule, m_log};
}

HRESULT CActionAIFrame::Validate(IActionAIUnit* unit) {
    // The no-action hook is not needed here because validation never calls it; evaluating a rule
    // needs all three.
    if (!m_conditionHook || !m_actionHook)
        return LogHr(E_PENDING, SRC_LOC, LOG_ERROR, u"error : hooks not installed");
    for (const auto& [id, routine] : m_routines) {
        if (!routine) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : routine %u missing", id);
        for (DWORD i = 0; i < routine->GetRuleCount(); ++i) {
            const SActionAIRule* rule = routine->GetRule(i);
            if (!rule) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : r%u-c%u missing", id, i + 1);
            const SActionAIEvalContext context = InrContext(id, i + 1, rule);
            for (const SActionAICondition& c : rule->conditions) {
                // An answer of 1 is accepted, since validation looks for failures and not for
                // rules that would apply now.
                const HRESULT hr = m_conditionHook(m_log, c.kind, c.test, c.operand, unit, 1, &context);
                if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : r%u-c%u", id, i + 1);
            }
            // The result pointer is null here, unlike in EvaluateRule, so an action hook must not
            // write through it unchecked.
            const HRESULT hr = m_actionHook(m_log, &rule->action, unit, nullptr, 1, &context);
            if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : r%u-c%u", id, i + 1);
        }
    }
    return S_OK;
}

HRESULT CActionAIFrame::EvaluateRoutine(WORD routineId, IActionAIUnit* unit) {
    if (!m_conditionHook) return LogDxAndPass(SRC_LOC, E_AI_NO_CONDITION_HOOK);
    const CActionAIRoutine* routine = FindRoutine(routineId);
    if (!routine) return LogHr(E_AI_ROUTINE_NOT_FOUND, SRC_LOC, LOG_ERROR, u"error : no routine %u", routineId);
    const DWORD count = routine->GetRuleCount();
    for (DWORD i = 0; i < count; ++i) {
        const SActionAIEvalContext context = InrContext(routineId, i + 1, routine->GetRule(i));
        const HRESULT hr = EvaluateRule(context.rule, unit, &context);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : r%u-c%u", routineId, i + 1);
        // The first rule that applies ends the routine, and the rules after it are not run.
        if (hr != 1) return S_OK;
    }
    // An empty routine on a frame without the hook fails as a rule would.
    if (!m_noActionHook) return LogHr(E_PENDING, SRC_LOC, LOG_ERROR, u"error : hooks not installed");
    // The context carries a rule number one past the last and no rule: after 4 rules it is number
    // 5.
    const SActionAIEvalContext context = InrContext(routineId, count + 1, nullptr);
    const HRESULT hr = m_noActionHook(unit, &context);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : r%u no action", routineId);
    return S_OK;
}

HRESULT CActionAIFrame::EvaluateRule(const SActionAIRule* rule, IActionAIUnit* unit,
                                     const SActionAIEvalContext* context) {
    if (!m_conditionHook || !m_actionHook || !m_noActionHook)
        return LogHr(E_PENDING, SRC_LOC, LOG_ERROR, u"error : hooks not installed");
    if (!rule) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    bool failed = false;
    // An unmet condition does not end the loop, so the later ones still run and a failing one
    // among them still stops the routine.
    for (const SActionAICondition& c : rule->conditions) {
        const HRESULT hr = m_conditionHook(m_log, c.kind, c.test, c.operand, unit, 0, context);
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
        if (hr == 1) failed = true;
    }
    DWORD result = 0;
    // Runs even when a condition was not met. CActionAI depends on this: its action hook leaves a
    // skill slot that remains when no rule applies, so returning early would change the decision.
    const HRESULT hr = m_actionHook(m_log, &rule->action, unit, &result, 0, context);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    // The rule applies only when all conditions were met and the action hook did not answer 1.
    return failed || hr == 1 ? 1 : 0;
}
