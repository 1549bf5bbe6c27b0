/*
 * Fills the command table's slots for arithmetic on script variables. One template serves all the
 * operators, with the operator fixed at compile time, and the BattleCommand wrapper hands each
 * handler its variable and value.
 */
#include "Game/battlepart/battlescripthandler/BattleCalcCommands.h"

#include "Common/ScenarioControl/ScriptCalcCommands.h"
#include "Common/cdreader/BattleCommandTable.h"
#include "Game/battlepart/battlescripthandler/BattleScriptCommand.h"
#include "Lib/app/Log.h"
#include "Platform/win/Random.h"

namespace {

template <EScriptOperator Op>
HRESULT BattleOperatorProc(CBattleScriptCall& call, SBattleVarRef variable, LONG value) {
    // The slot is both left operand and destination. A refused operation is logged and still
    // answers S_OK, so the script goes on.
    if (!ApplyScriptOperator(Op, *variable.slot, value, variable.slot))
        Log(SRC_LOC, LOG_ERROR, u"error : %d / %d in \"%s\" leaves the variable", static_cast<LONG>(*variable.slot),
            value, call.Script()->GetFile().GetFileName());
    return S_OK;
}

HRESULT BattleRandomProc(CBattleScriptCall&, SBattleVarRef variable, LONG n) {
    // With n = 0 the remainder is undefined, so the variable keeps its value. A draw of 17 with n
    // = 5 stores 2.
    if (n != 0) *variable.slot = static_cast<DWORD>(static_cast<LONG>(Platform::rand()) % n);
    return S_OK;
}

}  // namespace

void SetBattleCalcCommands(BattleScriptCommandHandler* table) {
    table[BCMD_SET] = BattleCommand<BattleOperatorProc<EScriptOperator::Set>>;
    table[BCMD_ADD] = BattleCommand<BattleOperatorProc<EScriptOperator::Add>>;
    table[BCMD_SUB] = BattleCommand<BattleOperatorProc<EScriptOperator::Sub>>;
    table[BCMD_MUL] = BattleCommand<BattleOperatorProc<EScriptOperator::Mul>>;
    table[BCMD_DIV] = BattleCommand<BattleOperatorProc<EScriptOperator::Div>>;
    table[BCMD_AND] = BattleCommand<BattleOperatorProc<EScriptOperator::And>>;
    table[BCMD_OR] = BattleCommand<BattleOperatorProc<EScriptOperator::Or>>;
    table[BCMD_XOR] = BattleCommand<BattleOperatorProc<EScriptOperator::Xor>>;
    table[BCMD_RANDOM] = BattleCommand<BattleRandomProc>;
}
