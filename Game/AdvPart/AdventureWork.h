// What every adventure command handler works with: the scenario work of the scenario task, its
// parameter access and the adventure work that owns the scenario.
//
// The scenario task and the adventure task are not built yet: no scenario task carries an
// adventure work, so GetAdventureWork always fails.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"

class CTWork_Scenario;
class CParamAccess3;

namespace AdvPart {

class CTWork_Adventure : public ITaskWork {
public:
    // The scenario reached its ending (the game hook sets it).
    bool cleared = false;
};

struct SAdvHandlerContext {
    CTWork_Scenario* scenarioWork;
    CParamAccess3* paramAccess;
    CTWork_Adventure* adventure;
};

// E_INVALIDARG for a null argument; E_FAIL ("error") when the task's scenario work has no
// adventure work. The context is cleared first.
HRESULT GetAdventureWork(CTaskInfo* scenarioTask, SAdvHandlerContext* out);

}  // namespace AdvPart
