// The game in progress as the other subsystems reach it.
#pragma once

#include "Common/ScenarioControl/ScenarioVariable.h"

// The current game's local scenario variables (500 values with the local name list), null
// while no game runs. The local save data installs and clears it; it owns nothing.
extern CScenarioVariable* CurrentLocalVariables;
