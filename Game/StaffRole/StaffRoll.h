// The staff roll: the ending credits as a scene of their own. The scene's root holds the frame
// interval at 16 ms and waits for the staff roll task (StaffRollWork.h), then ends, which brings
// back the scene below. Main thread only.
#pragma once

#include "Platform/win/WinError.h"

class CTaskInfo;

// The staff roll of variant `kind` (0..5) as the next scene root: 0x80040200 (logged) while
// another next root is pending; a failed creation answered (logged). A variant of 6 or more
// fails when the scene starts, as a fatal error report.
HRESULT StartStaffRoll(DWORD kind);

// The staff roll task under the parent, in the owner slot: E_FAIL (logged) when it can't be
// made, a set-up failure answered; the task is then destroyed.
HRESULT StartStaffRollWork(CTaskInfo** slot, CTaskInfo* parent, DWORD variant);
