#include "Common/ScenarioControl/ScenarioMode.h"

BYTE ScenarioSkipMode = 0;
BYTE ScenarioAutoMode = 0;
