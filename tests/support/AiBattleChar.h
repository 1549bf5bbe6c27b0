// A battle character whose HP, battle value, equipped skills and definition a battle AI or
// battle character test, benchmark or fuzz target sets in a line; it has no definition unless
// given one.
#pragma once

#include <string>

#include "Game/battlepart/battlecommon/BattleChar.h"

namespace TestSupport {

class CAiChar : public CBattleChar {
public:
    void SetHpOf(LONG hp, LONG maxHp) {
        m_stats.maxHp = maxHp;
        m_stats.hp = hp;
    }
    void SetBattleValue(LONG value) { m_stats.value4 = value; }
    // An owned skill of that target range and uses in equipped slot 0..5; null when it can't be
    // made.
    SCharSkill* Equip(DWORD slot, DWORD targetRange, SHORT uses = 3) {
        SSkillData record{};
        const std::u16string name = u"技" + std::u16string(1, static_cast<WCHAR>(u'0' + slot));
        name.copy(record.name, DATA_TEXT_UNITS - 1);
        record.targetKind = targetRange;
        record.maxUses = static_cast<WORD>(uses);
        SCharSkill* skill = SUCCEEDED(AddSkillFromRecord(&record, false, nullptr)) ? FindOwnedSkill(record.name)
                                                                                    : nullptr;
        if (!skill || FAILED(SetEquippedSkill(static_cast<LONG>(slot), skill))) return nullptr;
        skill->uses = uses;
        return skill;
    }
    void Unequip(DWORD slot) { SetEquippedSkill(static_cast<LONG>(slot), nullptr); }
    // The record is not owned.
    void SetDefine(const SCharDefineData* define) { m_define = define; }
};

}  // namespace TestSupport
