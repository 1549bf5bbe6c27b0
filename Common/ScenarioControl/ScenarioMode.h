// The scenario's skip and auto modes: 1 while on, else 0. Main thread only.
#pragma once

#include "Platform/win/WinTypes.h"

extern BYTE g_ScenarioSkipMode;
extern BYTE g_ScenarioAutoMode;

// Switches the scenario's skip and auto modes off; answers false.
bool ClearSkipAutoModes();
