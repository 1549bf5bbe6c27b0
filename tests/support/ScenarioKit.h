// Scenario task tests: handlers that record what they run, a command table of them, and a
// world with a task controller, a data folder for "qav.arc" or loose scripts, scene parameters
// and variable sets.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Common/SaveControl/LocalSceneParam.h"
#include "Common/ScenarioControl/ScenarioTask.h"
#include "tests/support/SaveFileKit.h"
#include "tests/support/TaskKit.h"
#include "tools/lib/TevaWriter.h"

namespace TestSupport {

// One handler call: the command, where the cursor stood, the offset the scene parameters held
// then, the frame, and whether the handler's own step ran off the end of the file.
struct SScriptStep {
    WORD id;
    DWORD offset;
    DWORD saved;
    int frame;
    bool wrapped;
};

// The scenario work's owner in these tests; the handlers report to it.
class CScriptRecorder : public ITaskWork {
public:
    std::vector<SScriptStep> steps;
    int frame = 0;
    int waitFrames = 1;  // frames a wait lasts before it steps
    bool record = true;
};

// Record, then: skip the command and its parameters by their count and continue (no parameter
// read); read every parameter and step from the last one; set [0] to [1] likewise; wait
// `waitFrames` frames with a wait work; step without continuing.
HRESULT TestStepHandler(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT TestReadStepHandler(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT TestSetHandler(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT TestWaitHandler(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT TestYieldHandler(CTaskInfo* task, CTWork_Scenario* work, bool* more);

// SCRIPT_COMMAND_SLOTS slots: every command of the shared table steps, Value reads, Set sets,
// Wait waits and Yield yields; the other slots are empty.
std::vector<ScriptCommandHandler> TestCommandTable();

// The byte offsets of the commands of a compiled stream, in order.
std::vector<DWORD> CommandOffsets(const std::vector<BYTE>& stream);

// A message box the program showed.
struct SShownBox {
    std::string caption;
    std::string text;
};

class CScenarioWorld {
public:
    // Global set of 50 ("g0".."g49") and local set of 500 ("l0".."l499"), scene parameters
    // installed as the current ones, message boxes recorded.
    CScenarioWorld();
    ~CScenarioWorld();
    CScenarioWorld(const CScenarioWorld&) = delete;
    CScenarioWorld& operator=(const CScenarioWorld&) = delete;

    // The compiled form of a source; its variables are the world's.
    static std::vector<BYTE> Compile(const std::string& source, Tools::STevaImage* image = nullptr);
    // "<data>/qav/<name>.bin", which wins over the archive, or its removal.
    void WriteLoose(const std::string& name, const std::vector<BYTE>& bytes) const;
    void RemoveLoose(const std::string& name) const;

    // Creates the scenario task with the table (by default TestCommandTable) and the world's
    // sets, then runs the frame in which it is added, so that the next Frame moves it.
    HRESULT Create(std::vector<ScriptCommandHandler> table = TestCommandTable(),
                   CScenarioVariable* globalSet = nullptr, CScenarioVariable* localSet = nullptr);
    // One frame, counted by the recorder; false when the controller stops.
    bool Frame();
    CTWork_Scenario* Work() const;

    CTaskWorld tasks;
    CSaveFolder folder;
    CLocalSceneParam scene;
    CScenarioVariableNameList globalNames;
    CScenarioVariableNameList localNames;
    CScenarioVariable globals;
    CScenarioVariable locals;
    CScriptRecorder recorder;
    std::vector<ScriptCommandHandler> table;
    std::vector<SShownBox> boxes;
    CTaskInfo* task = nullptr;
};

// The sample game's scripts as the build packed them: its "qav.arc" copied into the world's data
// folder, the variable definitions loaded and a local set of them made the current one; the
// definitions are released when it goes. Ready() is false, with the test failed, when the
// sample data is not built.
class CSampleScripts {
public:
    explicit CSampleScripts(CScenarioWorld& world);
    ~CSampleScripts();
    CSampleScripts(const CSampleScripts&) = delete;
    CSampleScripts& operator=(const CSampleScripts&) = delete;

    bool Ready() const { return m_ready; }
    CScenarioVariable locals;

private:
    bool m_ready = false;
};

}  // namespace TestSupport
