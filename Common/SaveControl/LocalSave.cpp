#include "Common/SaveControl/LocalSave.h"

CScenarioVariable* CurrentLocalVariables = nullptr;
