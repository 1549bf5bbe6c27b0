// The per-frame road of a text command's page: wait for an earlier voice to fade, show the text
// (message window, back log, voices), wait while it types, wait at the page's end for a click,
// auto mode or skip, then close the page, mark the text read and step past the command. Also the
// waits for the message window's show and hide motions. Each has the shape of a command handler
// and takes its wait work back with the checked cast. Main thread only.
#pragma once

#include "Common/ScenarioControl/ScenarioTask.h"

class CQavWork_Text;

HRESULT TextVoiceWait(CTaskInfo* task, CTWork_Scenario* work, bool* continueFlag);
HRESULT ShowMessageText(CQavWork_Text* text, CTaskInfo* task, CTWork_Scenario* work, bool* continueFlag);
HRESULT TextTypingWait(CTaskInfo* task, CTWork_Scenario* work, bool* continueFlag);
// Installs TextPageEndWait: the page's end waits from the next frame.
HRESULT ResumePageEndWait(CTaskInfo* task, CTWork_Scenario* work, bool* continueFlag);
HRESULT TextPageEndWait(CTaskInfo* task, CTWork_Scenario* work, bool* continueFlag);
// The speaker category of the text: from its name line when that is a known category, else from
// its voice; -1 when neither.
INT DetermineSpeaker(const CQavWork_Text* text);
// Commands 61 and 62: skipping finishes the motion; then the next command, next frame.
HRESULT WindowMotionWait(CTaskInfo* task, CTWork_Scenario* work, bool* continueFlag);
// Command 64: the same, finished early only when the work allows it.
HRESULT TextWndAnimWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* continueFlag);
