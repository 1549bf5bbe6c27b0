// The battle script's requests to the battle: end of battle, the field scene, the acting
// character's animations, motions and questions about it. The acting character is the one the run
// context names; without one, the character commands only advance (and leave their variable).
// Main thread only.
#pragma once

#include "Game/battlepart/battlescript/BtlScpFile.h"

void SetBattleCharaCommands(BattleScriptCommandHandler* table);
