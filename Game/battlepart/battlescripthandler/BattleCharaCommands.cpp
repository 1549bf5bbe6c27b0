#include "Game/battlepart/battlescripthandler/BattleCharaCommands.h"

#include <algorithm>

#include "Common/cdreader/BattleCommandTable.h"
#include "Game/battlepart/BattleTask.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlescripthandler/BattleScriptCommand.h"
#include "Lib/app/Log.h"

namespace {

constexpr DWORD kFieldTripleFirst = 2;

CBattleChar* InrActor(const CBattleScriptCall& call) {
    return call.Context() ? call.Context()->m_pCurrentChar : nullptr;
}

HRESULT BattleEndBattleProc(CBattleScriptCall&) {
    g_BattleCtrl.SetFlags(g_BattleCtrl.GetFlags() | BATTLE_CTRL_END_REQUESTED);
    return S_OK;
}

// [0] index or -1, [1] default (read, no effect), then {index, scene, second scene}.
HRESULT BattleFieldByIndexProc(CBattleScriptCall& call) {
    CBattleParam* param = GetRunningBattleParam();
    if (!param) return S_OK;
    CParamCtrl3& p = call.Params();
    const LONG given = p.GetInt(0);
    const LONG field = given >= 0 ? given : param->GetField();
    if (field < 0) return S_OK;
    for (DWORD i = kFieldTripleFirst; i + 3 <= p.GetCount(); i += 3) {
        if (p.GetInt(i) != field) continue;
        DWORD at = i + 1;
        SBattleText first, second;
        TakeBattleArg(call, &at, &first);
        TakeBattleArg(call, &at, &second);
        const HRESULT hr = param->SetField(-1, first.Get(), second.Get());
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : field %d", field);
        break;
    }
    return S_OK;
}

HRESULT BattleGetFieldProc(CBattleScriptCall&, SBattleVarRef variable) {
    if (const CBattleParam* param = GetRunningBattleParam()) *variable.slot = static_cast<DWORD>(param->GetField());
    return S_OK;
}

// The character animation task and the animation cache are not part of the battle yet: the
// requests are logged, so that a script's road can be followed.
HRESULT BattleCharaAnimeProc(CBattleScriptCall& call) {
    SBattleText first, second;
    DWORD i = 0;
    TakeBattleArg(call, &i, &first);
    TakeBattleArg(call, &i, &second);
    Log(SRC_LOC, LOG_REPORT, u"battle script : character animation \"%s\" \"%s\"", first.text.c_str(),
        second.text.c_str());
    return S_OK;
}

template <DWORD GroupSize>
HRESULT BattleMotionProc(CBattleScriptCall& call) {
    CBattleChar* actor = InrActor(call);
    if (!actor) return S_OK;
    const DWORD groups = call.Params().GetCount() / GroupSize;
    for (DWORD g = 0; g < groups; ++g) {
        SBattleText animation, motion;
        DWORD i = g * GroupSize;
        TakeBattleArg(call, &i, &animation);
        TakeBattleArg(call, &i, &motion);
        Log(SRC_LOC, LOG_REPORT, u"battle script : motion \"%s\" \"%s\" of %s", animation.text.c_str(),
            motion.text.c_str(), actor->GetDisplayName());
    }
    return S_OK;
}

HRESULT BattlePreloadCountProc(CBattleScriptCall& call, LONG count) {
    if (!InrActor(call)) return S_OK;
    Log(SRC_LOC, LOG_REPORT, u"battle script : preload count %d",
        std::clamp(count, BATTLE_PRELOAD_MIN, BATTLE_PRELOAD_MAX));
    return S_OK;
}

// A character of the battle has no selected skill yet.
HRESULT BattleGetSelectedSkillProc(CBattleScriptCall& call, SBattleVarRef variable) {
    if (InrActor(call)) *variable.slot = static_cast<DWORD>(-1);
    return S_OK;
}

HRESULT BattleGetHpRatioProc(CBattleScriptCall& call, SBattleVarRef variable) {
    const CBattleChar* actor = InrActor(call);
    if (!actor) return S_OK;
    const LONGLONG hp = std::max<LONG>(actor->GetHp(), 0);
    const LONG maxHp = actor->GetMaxHp();
    *variable.slot = maxHp > 0 ? static_cast<DWORD>(hp * 100 / maxHp) : 0;
    return S_OK;
}

HRESULT BattleIsCurrentActorProc(CBattleScriptCall& call, SBattleVarRef variable) {
    const CBattleChar* actor = InrActor(call);
    if (!actor) return S_OK;
    *variable.slot = actor == g_BattleCtrl.GetHead() ? 1 : 0;
    return S_OK;
}

}  // namespace

void SetBattleCharaCommands(BattleScriptCommandHandler* table) {
    table[BCMD_END_BATTLE] = BattleCommand<BattleEndBattleProc>;
    table[BCMD_FIELD_BY_INDEX] = BattleCommand<BattleFieldByIndexProc>;
    table[BCMD_GET_FIELD] = BattleCommand<BattleGetFieldProc>;
    table[BCMD_CHARA_ANIME] = table[BCMD_CHARA_ANIME4] = BattleCommand<BattleCharaAnimeProc>;
    table[BCMD_MOTION] = BattleCommand<BattleMotionProc<5>>;
    table[BCMD_MOTION_FOLLOW] = BattleCommand<BattleMotionProc<10>>;
    table[BCMD_PRELOAD_COUNT] = BattleCommand<BattlePreloadCountProc>;
    table[BCMD_GET_SELECTED_SKILL] = BattleCommand<BattleGetSelectedSkillProc>;
    table[BCMD_GET_HP_RATIO] = BattleCommand<BattleGetHpRatioProc>;
    table[BCMD_IS_CURRENT_ACTOR] = BattleCommand<BattleIsCurrentActorProc>;
}
