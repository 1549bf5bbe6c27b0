// The battle script's flow: no operation and the reserved ids, return, jumps and calls (plain,
// on "rv", on the six comparisons, multi-way), the selection blocks and the end of a section.
// A jump's form comes from the record's word (1 jump, 2 call; any other fails with E_FAIL) and its
// file flag tells whether a file parameter follows the label. Main thread only.
#pragma once

#include "Game/battlepart/battlescript/BtlScpFile.h"

// The handlers of this file into the battle command table (62 slots).
void SetBattleFlowCommands(BattleScriptCommandHandler* table);
