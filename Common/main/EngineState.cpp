/*
 * Returns the engine's shared state to its starting values: timer, input, cursor, settings,
 * scenario modes and exit report.
 */
#include "Common/main/EngineState.h"

#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/Tasks/EndConfirmation.h"
#include "Common/UserInterface/InputObjects.h"
#include "Common/Utilitys/MainThread.h"
#include "Common/main/FrameTimer.h"
#include "Common/main/GameMain.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/CursorMove.h"
#include "Lib/dx/MouseWheel.h"
#include "Platform/win/WinSync.h"
#include "Platform/win/WinTime.h"

void ResetEngineState() {
    // The calling thread becomes the recorded main thread, so call this from the thread that will
    // run the engine.
    g_MainThreadId = GetCurrentThreadId();
    g_FrameTimer = SFrameTimer{};
    // Without devices the update reads every key up.
    g_InputPlus.Update(false, false, 0, false, false);
    g_InputPlus.ClearPressed();
    g_InputPlus.SetClientSize(800, 600);
    EndFrameWheel(0);
    CancelCursorMove();
    StepCursorMove(0);  // takes the cancel's report, so the next glide starts clean
    g_SystemInf = CSystemInf();
    g_ScenarioSkipMode = 0;
    g_ScenarioAutoMode = 0;
    // With every bit clear no frame runs until the flags are set again.
    g_AppStateFlags = 0;
    g_QuittingFlag = 0;
    g_ScriptTimedWait = {};
    ResetExitErrorReport();
    Platform::SetTimeSource(nullptr);
}
