// The adventure's context for typed script command handlers (ScriptCommand.h): a handler that
// declares a SAdvHandlerContext& gets the adventure work that runs the scenario task, or does not
// run (the failure logged and answered).
#pragma once

#include "Common/ScenarioControl/ScriptCommand.h"
#include "Game/AdvPart/AdventureWork.h"

template <>
struct ScriptArg<AdvPart::SAdvHandlerContext> {
    static HRESULT Take(CScriptCall& call, DWORD*, AdvPart::SAdvHandlerContext* out) {
        return AdvPart::GetAdventureWork(call.Task(), out);
    }
};
