/*
 * Defines both mode bytes, off at start, and clears them together.
 */
#include "Common/ScenarioControl/ScenarioMode.h"

BYTE g_ScenarioSkipMode = 0;
BYTE g_ScenarioAutoMode = 0;

bool ClearSkipAutoModes() {
    g_ScenarioSkipMode = 0;
    g_ScenarioAutoMode = 0;
    return false;
}
