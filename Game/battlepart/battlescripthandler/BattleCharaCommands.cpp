#include "Game/battlepart/battlescripthandler/BattleCharaCommands.h"

#include <algorithm>

#include "Common/cdreader/BattleCommandTable.h"
#include "Game/battlepart/BattleTask.h"
#include "Game/battlepart/battleSubTask/BattleCharESODraw.h"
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

// CharaAnime: file and component; CharaAnime4 adds the two extra names. The battle's draw task
// plays it over the field; without that task the run fails.
HRESULT BattleCharaAnimeProc(CBattleScriptCall& call) {
    SBattleText names[4];
    const DWORD count = std::min<DWORD>(call.Params().GetCount(), 4);
    DWORD at = 0;
    for (DWORD n = 0; n < count; ++n) {
        const HRESULT hr = TakeBattleArg(call, &at, &names[n]);
        if (FAILED(hr)) return hr;
    }
    return PlayBattleEso(GetBattleSubTask(BATTLE_SUBTASK_CHARA_DRAW), names[0].text.c_str(), names[1].text.c_str(),
                         names[2].Get(), names[3].Get());
}

// One request of a group: animation, motion, then the loop, hold and mirror switches (each on
// above 0). In a chain every other link faces the other way, unless the skill stays on its user's
// side or an interrupted actor waits for its turn back.
HRESULT InrTakeRequest(CBattleScriptCall& call, DWORD* at, const CBattleChar* actor, SBattleEsoRequest* request) {
    SBattleText file, component;
    LONG loop = 0, hold = 0, mirror = 0;
    HRESULT hr = TakeBattleArg(call, at, &file);
    if (SUCCEEDED(hr)) hr = TakeBattleArg(call, at, &component);
    if (SUCCEEDED(hr)) hr = TakeBattleArg(call, at, &loop);
    if (SUCCEEDED(hr)) hr = TakeBattleArg(call, at, &hold);
    if (SUCCEEDED(hr)) hr = TakeBattleArg(call, at, &mirror);
    if (FAILED(hr)) return hr;
    request->ownerTag = actor->GetMotionOwnerTag();
    request->fileName = file.text;
    request->componentName = component.text;
    request->loop = loop > 0;
    request->hold = hold > 0;
    request->mirror = mirror > 0;
    request->flip = g_BattleCtrl.GetChainCount() % 2 != 0 && !(g_BattleCtrl.GetFlags() & BATTLE_CTRL_OWN_SIDE_SKILL) &&
                    !g_BattleCtrl.GetInterruptedActor();
    // A follow-up without both names is no follow-up.
    return file.given && component.given && !file.text.empty() ? S_OK : S_FALSE;
}

// Motion: groups of five, one node each; MotionFollow: groups of ten, the second five the
// animation played beside it. The nodes go to the acting character's edit mode.
template <DWORD GroupSize>
HRESULT BattleMotionProc(CBattleScriptCall& call) {
    CBattleChar* actor = InrActor(call);
    if (!actor) return S_OK;
    const DWORD groups = call.Params().GetCount() / GroupSize;
    for (DWORD g = 0; g < groups; ++g) {
        DWORD at = g * GroupSize;
        SBattleEsoRequest main, second;
        HRESULT hr = InrTakeRequest(call, &at, actor, &main);
        if (FAILED(hr)) return hr;
        bool withSecond = false;
        if constexpr (GroupSize == 10) {
            hr = InrTakeRequest(call, &at, actor, &second);
            if (FAILED(hr)) return hr;
            withSecond = hr == S_OK;
        }
        hr = actor->QueueMotion(&main, withSecond ? &second : nullptr);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT BattlePreloadCountProc(CBattleScriptCall& call, LONG count) {
    CBattleChar* actor = InrActor(call);
    if (!actor) return S_OK;
    const HRESULT hr = actor->SetEditPreloadCount(count);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT BattleGetSelectedSkillProc(CBattleScriptCall& call, SBattleVarRef variable) {
    const CBattleChar* actor = InrActor(call);
    if (!actor) return S_OK;
    const SCharSkill* skill = actor->GetSelectedSkill();
    *variable.slot = skill ? static_cast<DWORD>(skill->current.id) : static_cast<DWORD>(-1);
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
