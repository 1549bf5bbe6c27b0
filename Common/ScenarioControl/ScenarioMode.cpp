#include "Common/ScenarioControl/ScenarioMode.h"

BYTE ScenarioSkipMode = 0;
BYTE ScenarioAutoMode = 0;

bool ClearSkipAutoModes() {
    ScenarioSkipMode = 0;
    ScenarioAutoMode = 0;
    return false;
}
