// The battle script's arithmetic on scenario variables: assignment, the seven compound
// operators and a random remainder. A first parameter that names no variable fails the command
// (E_FAIL, "error"); a division by 0 and -2147483648 / -1 log "error" and leave the variable as
// it was. Main thread only.
#pragma once

#include "Game/battlepart/battlescript/BtlScpFile.h"

void SetBattleCalcCommands(BattleScriptCommandHandler* table);
