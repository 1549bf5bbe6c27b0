#include "tests/support/BattleFighterKit.h"

#include <string>

#include <gtest/gtest.h>

#include "Game/datachar/CharDataManager.h"

namespace TestSupport {

CBattleFighters::CBattleFighters() {
    g_BattleCtrl.ResetAll();
    data.WriteCast();
    EXPECT_EQ(data.Boot(), S_OK);
}

CBattleFighters::~CBattleFighters() { g_BattleCtrl.ResetAll(); }

CBattleChar* CBattleFighters::Put(DWORD side, DWORD position, LONG row, const WCHAR* character) {
    CCharData* source = nullptr;
    CBattleChar* slot = ctrl.GetCharacterSlot(side, position);
    if (!slot || FAILED(GetCharacterData(character, &source)) || !source) return nullptr;
    slot->Clear();
    if (FAILED(slot->CopyFrom(source))) return nullptr;
    slot->SetSide(LONG(side));
    slot->SetArea(row);
    slot->SetHp(slot->GetMaxHp());
    return slot;
}

SCharSkill* CBattleFighters::Give(CBattleChar* fighter, const SFighterSkill& spec) {
    if (!fighter) return nullptr;
    SSkillData record{};
    const std::u16string name = u"試" + std::u16string(1, WCHAR(u'A' + m_skills++));
    name.copy(record.name, DATA_TEXT_UNITS - 1);
    record.attack = spec.power;
    for (size_t i = 0; i < 3; ++i) record.defence[i] = spec.guard[i];
    record.targetKind = spec.targetKind;
    record.targetFlags = spec.targetFlags;
    for (size_t i = 0; i < 2; ++i) record.effects[i] = spec.effects[i];
    record.value14b = spec.chainBonus;
    record.maxUses = 3;
    if (FAILED(fighter->AddSkillFromRecord(&record, false, nullptr))) return nullptr;
    SCharSkill* skill = fighter->FindOwnedSkill(record.name);
    if (!skill) return nullptr;
    // The record as given, not scaled by the fighter's stats.
    skill->current = skill->base = record;
    skill->flags |= spec.ownedFlags;
    return skill;
}

}  // namespace TestSupport
