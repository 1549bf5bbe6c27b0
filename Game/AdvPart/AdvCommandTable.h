// The adventure's script command table: the handler of every command id the adventure's scenario
// task runs. It holds the engine's standard, arithmetic and screen-object commands; the
// adventure's own commands join it as they are built.
#pragma once

#include "Common/ScenarioControl/ScenarioTask.h"

const ScriptCommandHandler* GetAdvCommandTable();
// 267, the table's slots.
DWORD GetAdvCommandCount();
