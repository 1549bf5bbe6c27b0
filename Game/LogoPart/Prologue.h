// The prologue's lamp square shows a 3D scene that no script command can start yet: while the
// scenario variable "nLampSquareScene" is non-zero, the scene (LampSquareScene.h) is shown; the
// script sets it when the square comes and clears it before the question. Main thread only.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"

class CTWork_PrologueScene : public ITaskWork {
public:
    ~CTWork_PrologueScene() override;

    CTaskInfo* lampSquare = nullptr;
    bool failed = false;  // a scene that can't be loaded is tried once a showing
};

// The watcher's task under the parent (the adventure part), for as long as the parent lives.
HRESULT StartPrologueScene(CTaskInfo** slot, CTaskInfo* parent);
