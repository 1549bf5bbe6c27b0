// Battle AI tests: rule rows in the rule file's order, a rule file as a loose entry of "ai.arc",
// characters whose HP, area, battle value and equipped skills a test sets in a line, and a
// decision factor over a self and three opponent slots.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "Game/battlepart/ai/ActionAI.h"
#include "tests/support/AiBattleChar.h"
#include "tests/support/GameDataKit.h"

namespace TestSupport {

struct SAiCondition {
    WORD kind = 0;
    WORD test = 0;
    DWORD operand = 0;
};

struct SAiRuleSpec {
    WORD routine = 1;
    std::array<SAiCondition, AI_CONDITIONS> conditions{};
    WORD selector = 1;
    std::array<WORD, AI_CANDIDATES> candidates{};
};

SActionAIRule AiRule(const SAiRuleSpec& spec);
LsRow AiRuleRow(const SAiRuleSpec& spec);
Tools::SLsTable AiRuleTable(const std::vector<SAiRuleSpec>& rules);
// The table as the loose entry "ai/<entry>" of the world's data folder.
void WriteAiRuleFile(const CGameDataWorld& world, const std::string& entry, const Tools::SLsTable& table,
                     const Tools::SLsFaults& faults = {});

constexpr LONG AI_EMPTY_SLOT = -1;

struct SAiCast {
    LONG selfHp = 100;
    LONG selfMaxHp = 100;
    std::array<LONG, AI_OPPONENTS> opponentHp{100, 100, 100};  // AI_EMPTY_SLOT: nobody there
    std::array<LONG, AI_OPPONENTS> opponentArea{0, 0, 0};
    std::array<LONG, AI_OPPONENTS> opponentValue{0, 0, 0};
    LONG selfValue = 0;
    DWORD time = 0;
    DWORD previousTime = 0;
    LONG previousSlot = AI_NO_SKILL_SLOT;
};

// The self and three opponents (max HP 100) bound into a factor of routine 1.
class CAiBattle {
public:
    explicit CAiBattle(const SAiCast& cast = {});
    CAiBattle(const CAiBattle&) = delete;
    CAiBattle& operator=(const CAiBattle&) = delete;

    CAiChar self;
    std::array<CAiChar, AI_OPPONENTS> opponents;
    CActionAIDecisionFactor factor;
};

// An AI whose routines hold the rules in memory, and a log that keeps the AI's trace lines.
HRESULT AddAiRules(CActionAIFrame* frame, const std::vector<SAiRuleSpec>& rules);

class CAiTraceLog : public IActionAILogInterface {
public:
    void Log(const SSrcLoc*, const WCHAR* format, Platform::FormatArgs args) override;
    // Whether some line contains the fragment (UTF-8).
    bool Has(const std::string& fragment) const;

    std::vector<std::string> lines;
};

}  // namespace TestSupport
