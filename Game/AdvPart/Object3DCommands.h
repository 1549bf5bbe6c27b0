// The script commands of the adventure's 3D object: create it on a layer, wait for its scene,
// show, move its camera, remove it, and start, wait for and end its sub-animation. Each reads its
// parameters, acts on the adventure work or the object's task and steps on in the same frame,
// except the waits. A failure (no object, a bad name) is logged and ends the scenario with it.
// Main thread only.
#pragma once

#include "Common/ScenarioControl/ScenarioTask.h"

namespace AdvPart {

// The sub-animation wait's record: skipping or interrupt input may end the animation.
class CQavWork_Object3DSubAnimWait : public IScriptCommandWork {
public:
    BYTE skippable = 0;
};

}  // namespace AdvPart

// Puts the command handlers into their slots of an adventure command table.
void SetObject3DScriptCommands(ScriptCommandHandler* table, DWORD count);
