// Battle AI rule files: the bytes loaded as an entry of "ai.arc", validated, and one decision of
// routine 1 made over a fixed factor, whose slot and target code stay in their ranges.
#include <cstdint>

#include "Game/battlepart/ai/ActionAI.h"
#include "fuzz/support/FuzzInput.h"
#include "tests/support/AiBattleChar.h"

namespace {

using TestSupport::CAiChar;

void Place(CAiChar* c, LONG hp, LONG area, LONG value) {
    c->SetHpOf(hp, 100);
    c->SetArea(area);
    c->SetBattleValue(value);
}

// A self with a skill of each kind of target in five slots (slot 4 without uses) and opponents
// 1 and 3, one of them down, in different areas.
struct SFixedBattle {
    CAiChar self;
    CAiChar up;
    CAiChar down;

    SFixedBattle() {
        Place(&self, 40, 0, 5);
        Place(&up, 70, 1, -3);
        Place(&down, 0, 2, 9);
        const bool equipped = self.Equip(0, SKILL_TARGET_ANY_AREA, 2) && self.Equip(1, SKILL_TARGET_SELF, 1) &&
                              self.Equip(2, SKILL_TARGET_AREA_B, 3) && self.Equip(3, SKILL_TARGET_ALL, 1) &&
                              self.Equip(4, SKILL_TARGET_AREAS_AC, 0);
        if (!equipped) __builtin_trap();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    if (size > 0x100000) return 0;
    static SFixedBattle battle;
    FuzzSupport::WriteData("ai/Rule", std::string_view(reinterpret_cast<const char*>(data), size));
    CActionAI ai;
    if (FAILED(ai.Load(AI_ARCHIVE_NAME, u"Rule"))) return 0;
    if (ai.GetRoutineCount() > size / AI_RECORD_BYTES) __builtin_trap();

    CActionAIDecisionFactor factor;
    factor.SetRoutineId(1);
    factor.SetSelf(&battle.self);
    factor.SetOpponent(0, &battle.up);
    factor.SetOpponent(2, &battle.down);
    factor.SetBattleTime(250);
    factor.SetPreviousTime(180);
    factor.SetPreviousSkillSlot(2);
    if (FAILED(ai.Validate(&factor)) || FAILED(ai.Decide(&factor))) return 0;
    if (factor.GetSkillSlot() < 0 || factor.GetSkillSlot() > AI_NO_SKILL_SLOT) __builtin_trap();
    if (factor.GetTargetCode() < AI_TARGET_NONE || factor.GetTargetCode() > AI_TARGET_ALL) __builtin_trap();
    if (factor.GetPreviousTime() != 250) __builtin_trap();
    return 0;
}
