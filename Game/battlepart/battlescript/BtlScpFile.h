// The file side of a battle script: the compiled files it has loaded (kept for the whole battle,
// so that a label of another file is reached without reading the archive again), the one the
// cursor walks, its call stack and the parameter reader over the scenario's variables. Every
// record is read through the parameter reader, whose cursor checks each offset against the
// stream. Main thread only.
#pragma once

#include <deque>
#include <list>
#include <memory>

#include "Common/SaveControl/LocalSceneParam.h"
#include "Common/ScenarioControl/ScenarioFile.h"
#include "Common/ScenarioControl/ScenarioVariable.h"
#include "Common/cdreader/ParamAccess3.h"

class CBattleScript;
class CTaskInfo;
class CWork_Battle;

// A command handler or wait function: a negative HRESULT fails the run, 1 waits for the next
// frame, 0 ends the run unless *continueNow asks for the next command at once.
using BattleScriptCommandHandler = HRESULT (*)(CTaskInfo* task, CWork_Battle* context, CBattleScript* script,
                                               bool* continueNow);

constexpr DWORD BATTLE_SCRIPT_NAME_MAX = 128;   // characters of a file name, without ".bin"
constexpr DWORD BATTLE_SCRIPT_CALL_DEPTH = 1000;  // calls in progress at once
constexpr const WCHAR* BATTLE_SCRIPT_ARCHIVE = u"bscp.arc";
constexpr HRESULT E_BATTLE_SCRIPT_NO_RETURN = MakeHr(0x80070103);

class CBtlScpFile {
public:
    CBtlScpFile() = default;
    virtual ~CBtlScpFile();
    CBtlScpFile(const CBtlScpFile&) = delete;
    CBtlScpFile& operator=(const CBtlScpFile&) = delete;

    // All must be given, the split at least the globals' count and split + locals within 32
    // bits, else E_INVALIDARG (logged).
    HRESULT SetVariables(CScenarioVariable* globals, CScenarioVariable* locals, DWORD split,
                         const BattleScriptCommandHandler* table, DWORD count);
    // The cached file of the name (compared without case) or "<name>.bin" of the archive, loaded
    // and cached; then the cursor stands at its first record. E_INVALIDARG for a missing archive
    // or a name that is missing, longer than 128 characters or not a plain name.
    HRESULT Open(const WCHAR* archiveName, const WCHAR* fileName);
    // S_FALSE, unlogged, when quiet and the entry cannot be opened.
    HRESULT LoadFile(bool quiet, const WCHAR* archiveName, const WCHAR* entryName, CCdReader3Factor* reader,
                     BYTE* digest);
    SScenarioFileEntry* Find(const WCHAR* fileName);
    // Every cached file goes; the parameter stack and the variables are forgotten.
    void Clear();

    // The handler of the record under the cursor; null (with a message box) for an id outside
    // the table, an empty slot, a count the command's row refuses, or no record.
    BattleScriptCommandHandler GetCommandHandler();
    // With n > 0, from the current command's offset past it and its n parameter records; with 0,
    // one record on. Running off the end starts again at the first record and sets *wrapped.
    BattleScriptCommandHandler Step(DWORD* wrapped, DWORD n);
    // The cursor back to the current offset (the start when that lies past the stream).
    void SeekOffset();
    // Quiet: a missing label answers E_FAIL without a log line or box.
    HRESULT JumpToLabel(const WCHAR* label, const WCHAR* archiveName, const WCHAR* fileName, bool quiet);
    // Pushes a frame of this file and the return label, then jumps; the 1001st call in progress
    // fails (E_FAIL, logged) before anything moves.
    HRESULT CallLabel(const WCHAR* returnLabel, const WCHAR* label, const WCHAR* archiveName, const WCHAR* fileName);
    // Pops the back frame and continues after its call command; 0x80070103 for an empty stack.
    HRESULT ReturnFromCall(const WCHAR* archiveName);

    CParamAccess3& GetParamAccess() { return m_access; }
    DWORD GetCurrentOffset() const { return m_CurrentOffset; }
    void SetCurrentOffset(DWORD offset) { m_CurrentOffset = offset; }
    const WCHAR* GetFileName() const { return m_pCurrent ? m_pCurrent->name : u""; }
    size_t GetCallDepth() const { return m_CallStack.size(); }
    void ClearCallStack() { m_CallStack.clear(); }
    size_t GetCachedCount() const { return m_Files.size(); }

private:
    std::deque<SScriptCallFrame> m_CallStack;
    std::list<std::unique_ptr<SScenarioFileEntry>> m_Files;
    SScenarioFileEntry* m_pCurrent = nullptr;
    CParamAccess3 m_access;
    DWORD m_CurrentOffset = 0;
    const BattleScriptCommandHandler* m_pTable = nullptr;
    DWORD m_TableCount = 0;
};
