// The rule frame of the battle AI: the routines of one rule file, each an ordered list of rules
// of four conditions and an action part, and their evaluation through three hooks installed by a
// derived class. The frame knows nothing of characters or skills: the unit it is handed goes to
// the hooks unchanged. Main thread only.
//
// A rule file is a data table in "ai.arc" of 42-byte records: routine id (u16, 0 invalid), four
// conditions (kind u16, test u16, operand u32), target selector (u16), three candidate skill
// numbers (u16).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Lib/app/Log.h"
#include "Lib/app/lsBinary2.h"

constexpr const WCHAR* AI_ARCHIVE_NAME = u"ai.arc";
constexpr DWORD AI_CONDITIONS = 4;
constexpr DWORD AI_CANDIDATES = 3;
constexpr DWORD AI_MAX_RULES = 10000;  // rules of one routine
constexpr DWORD AI_RECORD_BYTES = 42;  // a record's fields, without its CRC

constexpr HRESULT E_AI_ROUTINE_EXISTS = MakeHr(0x80071392);
constexpr HRESULT E_AI_ROUTINE_NOT_FOUND = MakeHr(0x80070490);
constexpr HRESULT E_AI_NO_CONDITION_HOOK = MakeHr(0x80040203);
constexpr HRESULT E_AI_UNIT_CLASS = MakeHr(0x80040204);  // a unit of another class

// What a decision is made for; the hooks convert it to their own class by a checked cast.
class IActionAIUnit {
public:
    virtual ~IActionAIUnit() = default;
};

// Trace lines of the hooks. The program's frames use the dummy, which drops them.
class IActionAILogInterface {
public:
    virtual ~IActionAILogInterface() = default;
    virtual void Log(const SSrcLoc* location, const WCHAR* format, Platform::FormatArgs args) = 0;

    // Packs the arguments for Log only when the log keeps lines: a decision traces every
    // candidate it tries.
    template <class... A>
    void Trace(const SSrcLoc* location, const WCHAR* format, const A&... args) {
        if (!m_heard) return;
        const Platform::FormatArg packed[] = {Platform::FormatArg(args)..., Platform::FormatArg(0)};
        Log(location, format, Platform::FormatArgs(packed, sizeof...(A)));
    }

protected:
    explicit IActionAILogInterface(bool heard = true) : m_heard(heard) {}

private:
    bool m_heard;
};

class CActionAILogInterface_Dummy : public IActionAILogInterface {
public:
    CActionAILogInterface_Dummy() : IActionAILogInterface(false) {}
    void Log(const SSrcLoc*, const WCHAR*, Platform::FormatArgs) override {}
};

struct SActionAICondition {
    WORD kind;  // 0 none
    WORD test;
    DWORD operand;
};

// The action part of a rule.
struct SActionAIAction {
    WORD selector;                    // 1..8
    WORD candidates[AI_CANDIDATES];  // skill numbers 1..6, tried in order
};

struct SActionAIRule {
    SActionAICondition conditions[AI_CONDITIONS];
    SActionAIAction action;
};

struct SActionAIDataFileElement {
    WORD routineId;
    SActionAIRule rule;
};

// Reads a rule file; any tag and version.
class CActionAIDataLoader : public TLsBinary2<SActionAIDataFileElement> {
protected:
    HRESULT ReadRecord(HANDLE file, LsReadField field, LsReadText text, SActionAIDataFileElement* r) override;
};

// What a hook is told of the rule it runs for. The rule number counts from 1; the no-action
// hook gets the rule count plus 1 and no rule.
struct SActionAIEvalContext {
    const WCHAR* archiveName;
    const WCHAR* entryName;
    WORD routineId;
    DWORD ruleNumber;
    const SActionAIRule* rule;
    IActionAILogInterface* log;
};

// Hooks answer 0 (met, or an action chosen), 1 (not met, no action) or a failure. The
// validation flag is 1 while the frame validates, 0 while it evaluates.
using ActionAIConditionHook = HRESULT (*)(IActionAILogInterface* log, WORD kind, WORD test, DWORD operand,
                                          IActionAIUnit* unit, BYTE validation,
                                          const SActionAIEvalContext* context);
using ActionAIActionHook = HRESULT (*)(IActionAILogInterface* log, const SActionAIAction* action,
                                       IActionAIUnit* unit, DWORD* result, BYTE validation,
                                       const SActionAIEvalContext* context);
using ActionAINoActionHook = HRESULT (*)(IActionAIUnit* unit, const SActionAIEvalContext* context);

class CActionAIRoutine {
public:
    virtual ~CActionAIRoutine() = default;

    // Null: E_INVALIDARG. Past AI_MAX_RULES, or when the list can't grow: E_FAIL (logged).
    HRESULT AddRule(const SActionAIRule* rule);
    // Null past the end.
    const SActionAIRule* GetRule(DWORD index) const {
        return index < m_rules.size() ? &m_rules[index] : nullptr;
    }
    DWORD GetRuleCount() const { return static_cast<DWORD>(m_rules.size()); }

private:
    std::vector<SActionAIRule> m_rules;
};

class CActionAIFrame {
public:
    // No routines, empty names, the dummy log, no hooks.
    CActionAIFrame();
    virtual ~CActionAIFrame();
    CActionAIFrame(const CActionAIFrame&) = delete;
    CActionAIFrame& operator=(const CActionAIFrame&) = delete;

    // Reads the rule file (a loose file in the data folder wins over the archive's entry). A
    // failed open or read keeps the frame as it was; past that the frame is cleared, and a bad
    // record (routine id 0: E_INVALIDARG) fails the load with the routines before it kept and
    // the names "???". Failures are logged.
    HRESULT Load(const WCHAR* archiveName, const WCHAR* entryName);
    // No routines; both names "???".
    void Clear();
    CActionAIRoutine* FindRoutine(WORD id) const;
    // Id 0: E_INVALIDARG; an existing id: E_AI_ROUTINE_EXISTS. Logged.
    HRESULT CreateRoutine(WORD id, CActionAIRoutine** out);
    HRESULT SetHooks(ActionAIConditionHook condition, ActionAIActionHook action, ActionAINoActionHook noAction);
    // Null restores the dummy. The log is not owned.
    void SetLog(IActionAILogInterface* log);

    // Runs every condition and action part of every routine (ascending ids) in validation mode:
    // the first failure of a hook ends it. Without the condition or action hook: E_PENDING.
    HRESULT Validate(IActionAIUnit* unit);
    // The first rule of the routine that applies wins; when none does, the no-action hook runs.
    // No condition hook: E_AI_NO_CONDITION_HOOK; no routine of the id: E_AI_ROUTINE_NOT_FOUND,
    // no hook called.
    HRESULT EvaluateRoutine(WORD routineId, IActionAIUnit* unit);
    // 0 when the rule applies, 1 when not. Every condition and the action part run even after a
    // condition failed. Any hook missing: E_PENDING.
    HRESULT EvaluateRule(const SActionAIRule* rule, IActionAIUnit* unit, const SActionAIEvalContext* context);

    const std::u16string& GetArchiveName() const { return m_archiveName; }
    const std::u16string& GetEntryName() const { return m_entryName; }
    DWORD GetRoutineCount() const { return static_cast<DWORD>(m_routines.size()); }

private:
    SActionAIEvalContext InrContext(WORD routineId, DWORD ruleNumber, const SActionAIRule* rule) const;

    std::map<WORD, std::unique_ptr<CActionAIRoutine>> m_routines;
    std::u16string m_archiveName;
    std::u16string m_entryName;
    ActionAIConditionHook m_conditionHook = nullptr;
    ActionAIActionHook m_actionHook = nullptr;
    ActionAINoActionHook m_noActionHook = nullptr;
    CActionAILogInterface_Dummy m_dummyLog;
    IActionAILogInterface* m_log = &m_dummyLog;
};
