// The question commands: Inquiry puts a question of two answers, InquiryNumbered a numbered one
// whose answers are remembered across games (with the correct answer marked once found). The
// chosen answer's value goes into the script's result variable. While the question waits the bar
// offers every button; afterwards only the modes. Main thread only.
#pragma once

#include "Common/ScenarioControl/ScenarioTask.h"

class CQavWork_Inquiry : public IScriptCommandWork {
public:
    DWORD m_ParamCount = 0;     // 3 or 5
    DWORD* m_pResult = nullptr;  // the result variable's slot; null when the parameter named none
    DWORD m_Answer = 0;          // written by the scene
    INT m_Values[2] = {1, 2};
    INT m_Question = -1;  // -1: not recorded
    INT m_Correct = -1;   // -1: none
};

namespace AdvPart {

// The wait callbacks, in the order they run.
HRESULT InquiryStartProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT InquiryPollProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT InquiryFinishProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);

}  // namespace AdvPart

void SetInquiryScriptCommands(ScriptCommandHandler* table, DWORD count);
