/*
 * Builds fighters and skills for tests in the global battle control and gets a motion ready to
 * play. A fighter made by Put is handed on to Give and QueueReadyMotion. Put and Give answer null
 * on failure, and Give takes a null fighter, so a failed Put can be passed straight on, but
 * QueueReadyMotion needs a real one.
 */
#include "tests/support/BattleFighterKit.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/EventWait.h"

namespace TestSupport {

CBattleFighters::CBattleFighters() { g_BattleCtrl.ResetAll(); }

CBattleFighters::~CBattleFighters() { g_BattleCtrl.ResetAll(); }

CBattleChar* CBattleFighters::Put(DWORD side, DWORD position, LONG row, const WCHAR* preset) {
    CCharData* source = cast.Preset(preset);
    if (!source) return nullptr;
    EXPECT_EQ(ctrl.SetupCharacter(&cast.task, side, position, source, SHORT(side)), S_OK);
    CBattleChar* fighter = ctrl.GetCharacter(side, position);
    if (fighter) fighter->SetArea(row);
    return fighter;
}

SCharSkill* CBattleFighters::Give(CBattleChar* fighter, const SFighterSkill& desc) {
    if (!fighter) return nullptr;
    SSkillData record{};
    // The counter makes the names differ: the first skill is 試A, the second 試B. The lookup by name
    // below depends on that. It counts up even when adding the skill fails.
    const std::u16string name = u"試" + std::u16string(1, WCHAR(u'A' + m_skills++));
    // copy writes no terminator; the zeroed record supplies it, since the last unit stays
    // untouched.
    name.copy(record.name, DATA_TEXT_UNITS - 1);
    record.category = desc.category;
    record.attack = desc.power;
    for (size_t i = 0; i < 3; ++i) record.defence[i] = desc.guard[i];
    record.targetKind = desc.targetKind;
    record.targetFlags = desc.targetFlags;
    for (size_t i = 0; i < 2; ++i) record.effects[i] = desc.effects[i];
    record.gaugeCost = desc.gaugeCost;
    record.value14b = desc.chainBonus;
    record.maxUses = 3;
    if (FAILED(fighter->AddSkillFromRecord(&record, false, nullptr))) return nullptr;
    SCharSkill* skill = fighter->FindOwnedSkill(record.name);
    if (!skill) return nullptr;
    // Both records are overwritten after adding, so a power of 50 reads 50 whatever adding made of
    // it.
    skill->current = skill->base = record;
    skill->flags |= desc.ownedFlags;
    return skill;
}

bool QueueReadyMotion(CBattleChar* fighter, LONG mode, const WCHAR* file, const WCHAR* component, bool loop) {
    SBattleEsoRequest request;
    request.fileName = file;
    request.componentName = component;
    request.loop = loop;
    fighter->SetEditMode(mode);
    if (fighter->QueueMotion(&request, nullptr) != S_OK || fighter->PrepareModes(true) != S_OK) {
        ADD_FAILURE() << "the motion was not queued";
        return false;
    }
    HRESULT error = S_OK;
    // Readiness and error are separate answers, so both are checked below.
    const bool ready = StepUntil([&] { return fighter->AreModesReady(&error, BATTLE_CHAR_ALL_MODES) == 1; },
                                 [] { Sleep(1); });
    EXPECT_TRUE(ready && error == S_OK);
    return ready && error == S_OK;
}

}  // namespace TestSupport
