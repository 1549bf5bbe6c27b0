// The scenario task: the virtual machine that steps a compiled script command by command. Its
// work holds the parameter access with the command cursor, the running file's name and digest,
// the file cache, the command table and the current frame function; every command handler gets
// the task and this work.
//
// Each frame the task calls the frame function, and again while it sets the continue flag. A
// handler reads its parameters, acts, and either steps (StepScenario) and continues, or attaches
// a wait work and installs a wait callback (SetFrameHandler) that steps once its effect is done.
// Every step records the new command's byte offset in the scene parameters (g_CurrentSceneParam),
// which is what a save keeps. A negative result of a frame function is a fatal error of the
// program. Main thread only.
#pragma once

#include "Common/ScenarioControl/ScenarioFile.h"
#include "Common/ScenarioControl/ScenarioVariable.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Common/cdreader/ParamAccess3.h"

class CTWork_Scenario;

// Handlers, wait callbacks and frame functions: the caller has cleared the flag; setting it
// runs the (possibly new) frame function again in the same frame.
using ScriptCommandHandler = HRESULT (*)(CTaskInfo* task, CTWork_Scenario* work, bool* continueFlag);

// Base of the wait works that a command leaves while its effect runs; the scenario work owns
// the current one and deletes it when the script steps or another replaces it.
class IScriptCommandWork {
public:
    virtual ~IScriptCommandWork() = default;
};

// A wait callback's own wait work: E_POINTER without one, 0x80040204 for a work of another class;
// both logged.
template <class T>
HRESULT GetScriptCommandWork(IScriptCommandWork* work, T** out) {
    *out = nullptr;
    if (!work) return LogHr(E_POINTER, SRC_LOC, LOG_ERROR, u"error : no wait work");
    *out = dynamic_cast<T*>(work);
    if (*out) return S_OK;
    return LogHr(E_TASK_BAD_CAST, SRC_LOC, LOG_ERROR, u"error : wait work of another class");
}

// The adventure part's variable index split: indexes from it on are locals.
constexpr DWORD SCENARIO_VARIABLE_SPLIT = 0x8000;
// Frame functions one frame runs at most: a script that never waits ends the program with a
// fatal error instead of hanging it.
constexpr DWORD SCENARIO_FRAME_CALL_LIMIT = 1000000;
constexpr HRESULT E_SCENARIO_NO_RESUME = MakeHr(0x80070103);

class CTWork_Scenario : public ITaskWork {
public:
    CTWork_Scenario();
    // Deletes the wait work, clears the parameter stacks and variables and every cached file.
    ~CTWork_Scenario() override;
    CTWork_Scenario(const CTWork_Scenario&) = delete;
    CTWork_Scenario& operator=(const CTWork_Scenario&) = delete;

    // Installs both sets' values (indexes below the split global, from it on local at index -
    // split), clears the parameter stacks, deletes the wait work and makes ScenarioFatalCommandProc
    // the frame function. E_INVALIDARG (logged) for a missing set, a split below the global count
    // or a split + local count beyond 32 bits. The sets keep their values (no Init or Release)
    // while the task runs.
    HRESULT SetVariables(CScenarioVariable* globals, CScenarioVariable* locals, DWORD split);
    // Handlers by command id; a slot may be null.
    void SetCommandTable(const ScriptCommandHandler* table, DWORD count);
    // Deletes the current wait work and keeps the given one (null clears).
    void SetWork(IScriptCommandWork* work);
    IScriptCommandWork* GetWork() const { return m_pWork; }
    void SetFrameHandler(ScriptCommandHandler frame, ScriptCommandHandler resume);
    ScriptCommandHandler GetFrameHandler() const { return m_pfnFrame; }
    ScriptCommandHandler GetResumeHandler() const { return m_pfnResume; }
    // The resume function becomes the frame function; E_SCENARIO_NO_RESUME (logged) when none
    // is saved.
    HRESULT ResumeHandler();
    // The handler of the id; an id beyond the table or an empty slot logs its message and gives
    // ScenarioFatalCommandProc.
    ScriptCommandHandler GetCommandHandler(DWORD id) const;
    // The handler of the record under the cursor becomes the frame function, the resume function
    // none. Without a record (no file, or an empty command stream) it is ScenarioFatalCommandProc.
    // A record whose parameter count its row of the command list (ScriptCommandTable.h) refuses
    // gets a frame function that logs the command's name, the file and the record's offset and
    // answers E_FAIL: no handler runs on a count its row does not allow.
    void FetchHandler();
    // Opens the file through the cache and starts both cursors at its beginning, with the
    // handler of its first record. On failure the message is logged, the error returned, and the
    // work holds no file (its frame function is ScenarioFatalCommandProc).
    HRESULT OpenFile(const WCHAR* name);

    CParamAccess3& GetParamAccess() { return m_access; }
    const WCHAR* GetFileName() const { return m_FileName; }
    // No line information is loaded: always 0.
    DWORD GetSourceLine() const { return m_SourceLine; }
    const BYTE* GetFileDigest() const { return m_FileDigest; }
    CScenarioFile& GetFileCache() { return m_Files; }
    // What created the task (the adventure work); handlers fetch it from here.
    ITaskWork* GetOwner() const { return m_pOwner; }
    void SetOwner(ITaskWork* owner) { m_pOwner = owner; }

private:
    CParamAccess3 m_access;
    WCHAR m_FileName[SCENARIO_NAME_MAX + 1] = {};
    DWORD m_SourceLine = 0;
    BYTE m_FileDigest[MD5_DIGEST_SIZE] = {};
    CScenarioFile m_Files;
    ITaskWork* m_pOwner = nullptr;
    const ScriptCommandHandler* m_pTable = nullptr;
    DWORD m_TableCount = 0;
    ScriptCommandHandler m_pfnFrame;
    ScriptCommandHandler m_pfnResume = nullptr;
    IScriptCommandWork* m_pWork = nullptr;
};

// Creates the task in the owner slot under the parent with the move priority, the variable
// sets and split, the command table and the owner; its frame function is
// ScenarioFatalCommandProc until a file is opened. E_INVALIDARG (logged) without a slot, table
// or count, or for variables SetVariables refuses (the task is ended then); E_FAIL when the task
// or its work cannot be made.
HRESULT CreateScenarioTask(CTaskInfo** ownerSlot, CTaskInfo* parent, DWORD movePriority,
                           CScenarioVariable* globals, CScenarioVariable* locals, DWORD split,
                           const ScriptCommandHandler* table, DWORD count, ITaskWork* owner);
// The scenario work of the task: E_INVALIDARG, 0x80040203 without a work, 0x80040204 for a
// work of another class; logged.
HRESULT GetScenarioWork(CTaskInfo* task, CTWork_Scenario** out);
// SetFrameHandler through the task.
HRESULT SetScenarioHandler(CTaskInfo* task, ScriptCommandHandler frame, ScriptCommandHandler resume);

// The task's move function: the frame functions of one frame (see the top of this file). A
// failure is reported as a fatal error and answers TASK_ERROR; the script then stands still.
STaskResult ScenarioFrameProc(CTaskInfo* task);
// Has the main window show that an invalid or forbidden command was used, with the cursor's byte
// offset, and answers E_FAIL.
HRESULT ScenarioFatalCommandProc(CTaskInfo* task, CTWork_Scenario* work, bool* continueFlag);
// Shows that the command is not implemented yet (the caption given; the command id and the
// cursor's offset in the text), steps past it and answers 0: the script goes on next frame.
HRESULT ScenarioNotImplementedProc(CTaskInfo* task, CTWork_Scenario* work, bool* continueFlag,
                                   const WCHAR* caption);
// ResumeHandler, then done for this frame: the restored function runs from the next frame.
HRESULT ScenarioResumeProc(CTaskInfo* task, CTWork_Scenario* work, bool* continueFlag);

// Opens the file and starts at a byte offset (a saved game; an offset off the stream starts at
// the beginning) or at a name of the label table (the return-point table with the flag). Then
// the handler there is fetched and the file name, offset and source line stored in the scene
// parameters. E_INVALIDARG (logged) for a missing task, file or name; E_FAIL (logged) for a
// missing name; the open's error.
HRESULT JumpScenario(CTaskInfo* task, const WCHAR* file, DWORD offset, const WCHAR* name, bool byName,
                     bool useReturnPoints);
HRESULT StartScenarioAtOffset(CTaskInfo* task, const WCHAR* file, DWORD offset);
HRESULT StartScenarioAtLabel(CTaskInfo* task, const WCHAR* file, const WCHAR* name, bool useReturnPoints);
// Starts at the command under the cursor (after a goto or call moved it): fetches its handler,
// deletes the wait work and stores the position.
HRESULT StartScenarioAtCursor(CTaskInfo* task);
// Moves past the current command: with `skip` 0 one record on from the cursor (the handler has
// read its parameters, so the cursor stands on the last of them); with `skip` n from the stored
// command offset, n + 1 records on. Then as StartScenarioAtCursor. `wrapped` (optional) tells
// whether a move ran off the end of the stream back to its start.
HRESULT StepScenario(CTaskInfo* task, bool* wrapped, DWORD skip);
// The cursor back at the command offset stored in the scene parameters; 0x80040203 (logged)
// without scene parameters.
HRESULT SeekScenarioToSavedPosition(CTaskInfo* task);
// The running file's 16-byte digest; null (logged) on error.
const BYTE* GetScenarioFileDigest(CTaskInfo* task);
// True when the stored digest differs from the running file's; false when equal, and false
// (logged) for a missing task or digest.
bool CompareScenarioFileDigest(CTaskInfo* task, const BYTE* stored);
