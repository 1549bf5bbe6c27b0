/*
 * Turns one SAiRuleSpec into either of two forms: a rule added straight to a frame in memory, or a
 * table row that goes into a file under ai/. Tests can so reach the same rule with or without the
 * file reader. CAiBattle supplies the situation that rules are judged in, and CAiTraceLog keeps
 * the trace lines for searching.
 */
#include "tests/support/ActionAIKit.h"

#include <gtest/gtest.h>

#include "Platform/win/CodePage.h"

namespace TestSupport {

SActionAIRule AiRule(const SAiRuleSpec& spec) {
    SActionAIRule rule{};
    for (DWORD i = 0; i < AI_CONDITIONS; ++i)
        rule.conditions[i] = {spec.conditions[i].kind, spec.conditions[i].test, spec.conditions[i].operand};
    rule.action.selector = spec.selector;
    for (DWORD i = 0; i < AI_CANDIDATES; ++i)
        rule.action.candidates[i] = spec.candidates[i];
    return rule;
}

LsRow AiRuleRow(const SAiRuleSpec& spec) {
    using Tools::ELsCell;
    using Tools::SLsCell;
    // The column order is the file's layout: routine, then kind, test and operand for each
    // condition, then selector and candidates. Only the operand is 32 bits wide.
    LsRow row{SLsCell::Number(ELsCell::U16, spec.routine)};
    for (const SAiCondition& c : spec.conditions) {
        row.push_back(SLsCell::Number(ELsCell::U16, c.kind));
        row.push_back(SLsCell::Number(ELsCell::U16, c.test));
        row.push_back(SLsCell::Number(ELsCell::U32, c.operand));
    }
    row.push_back(SLsCell::Number(ELsCell::U16, spec.selector));
    for (const WORD n : spec.candidates)
        row.push_back(SLsCell::Number(ELsCell::U16, n));
    return row;
}

Tools::SLsTable AiRuleTable(const std::vector<SAiRuleSpec>& rules) {
    std::vector<LsRow> rows;
    for (const SAiRuleSpec& r : rules)
        rows.push_back(AiRuleRow(r));
    return Table(std::move(rows));
}

void WriteAiRuleFile(const CGameDataWorld& world, const std::string& entry, const Tools::SLsTable& table,
                     const Tools::SLsFaults& faults) {
    // The faults are applied while the bytes are built, so a test can write a damaged file from a
    // sound table.
    const std::vector<BYTE> bytes = BuildTable(table, faults);
    world.Dir().Write("ai/" + entry, std::string(bytes.begin(), bytes.end()));
}

CAiBattle::CAiBattle(const SAiCast& cast) {
    self.SetHpOf(cast.selfHp, cast.selfMaxHp);
    self.SetBattleValue(cast.selfValue);
    factor.SetRoutineId(1);
    factor.SetSelf(&self);
    for (DWORD i = 0; i < AI_OPPONENTS; ++i) {
        opponents[i].SetHpOf(cast.opponentHp[i], 100);
        opponents[i].SetArea(cast.opponentArea[i]);
        opponents[i].SetBattleValue(cast.opponentValue[i]);
        // AI_EMPTY_SLOT in place of hit points marks a slot without an opponent, which the factor
        // sees as null.
        factor.SetOpponent(i, cast.opponentHp[i] == AI_EMPTY_SLOT ? nullptr : &opponents[i]);
    }
    factor.SetBattleTime(cast.time);
    factor.SetPreviousTime(cast.previousTime);
    factor.SetPreviousSkillSlot(cast.previousSlot);
}

HRESULT AddAiRules(CActionAIFrame* frame, const std::vector<SAiRuleSpec>& rules) {
    for (const SAiRuleSpec& spec : rules) {
        // The first rule that names a routine creates it, and later ones join it in list order. On
        // a failure the rules added so far stay in the frame.
        CActionAIRoutine* routine = frame->FindRoutine(spec.routine);
        if (!routine) {
            const HRESULT hr = frame->CreateRoutine(spec.routine, &routine);
            if (FAILED(hr)) return hr;
        }
        const SActionAIRule rule = AiRule(spec);
        const HRESULT hr = routine->AddRule(&rule);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

void CAiTraceLog::Log(const SSrcLoc*, const WCHAR* format, Platform::FormatArgs args) {
    lines.push_back(Platform::Utf16ToUtf8(Platform::FormatToString(format, args)));
}

// Looks within single lines, so a fragment that spans two log calls is not found.
bool CAiTraceLog::Has(const std::string& fragment) const {
    for (const std::string& line : lines)
        if (line.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace TestSupport
