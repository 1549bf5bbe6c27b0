// The name balloon: a character's called-out line beside it while its voice plays. So far the
// least one: it is logged and shows nothing, and counts as shown and done at once. Main thread
// only.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"

class CBattleChar;

// Starts the balloon in the slot under the parent for the character, placement index (0 or 1),
// voice (0 none) and text. No parent: E_INVALIDARG.
HRESULT StartBalloonName(CTaskInfo* parent, CTaskInfo** slot, CBattleChar* character, DWORD index, DWORD voice,
                         const WCHAR* text);
// The pop-up motion has finished; the balloon has finished. Both true for a null task.
bool IsBalloonShown(CTaskInfo* task);
bool IsBalloonDone(CTaskInfo* task);
// The pop-up motion jumps to its end.
void SkipBalloonMotion(CTaskInfo* task);
