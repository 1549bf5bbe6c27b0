// The battle command table: the 62 handlers every battle script dispatches through, by the ids of
// Common/cdreader/BattleCommandTable.h; no slot is empty.
#pragma once

#include "Game/battlepart/battlescript/BtlScpFile.h"

constexpr DWORD BATTLE_SCRIPT_COMMAND_COUNT = 62;

const BattleScriptCommandHandler* GetBattleScriptCommandTable();
