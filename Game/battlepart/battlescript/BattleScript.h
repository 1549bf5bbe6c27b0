// The battle's script player: every battle character and the battle control own one and run it
// from their own per-frame code. It steps a compiled file of "bscp.arc" command by command
// through the battle command table, jumps and calls labels (a call stack of its own) and waits in
// frame functions that its commands install. Main thread only.
#pragma once

#include <memory>

#include "Common/TextControl/TextFieldCharTexture.h"
#include "Common/WindowControl/Dest.h"
#include "Common/vgs/VGSMotion.h"
#include "Game/battlepart/battlescript/BtlScpFile.h"

// What a choice command keeps while its window is open (freed by the choice's wait or Release).
struct SBattleChoiceRecord {
    DWORD count = 0;
    SDestChoice items[DEST_MAX_CHOICES] = {};
    CTextFieldCharTextureBuffer glyphs;
    INT chosen = -1;
};

// Commands one run may do before it fails: more means a loop that never waits.
constexpr DWORD BATTLE_SCRIPT_RUN_LIMIT = 1000;

// The command copy taken before each handler call.
struct SBattleScriptCommand {
    WORD id = 0;
    WORD paramCount = 0;
    WORD word1 = 0;  // jumps: the form; texts: the line count
    WORD word2 = 0;  // jumps: the file flag; texts: the ruby count
};

class CBattleScript {
public:
    CBattleScript();
    virtual ~CBattleScript();
    CBattleScript(const CBattleScript&) = delete;
    CBattleScript& operator=(const CBattleScript&) = delete;

    // E_INVALIDARG without a table or count, or for variables CBtlScpFile::SetVariables refuses.
    HRESULT Init(CScenarioVariable* globals, CScenarioVariable* locals, DWORD split,
                 const BattleScriptCommandHandler* table, DWORD count, BattleScriptCommandHandler defaultHandler);
    // The file of "bscp.arc" at its first command, the end flag cleared. A file that cannot be
    // opened shows a box with its name and HRESULT.
    HRESULT LoadAndStart(const WCHAR* fileName);
    // Each moves the position (a file name or null for this file) and makes the handler there
    // current; E_FAIL when the record there has none.
    HRESULT Goto(const WCHAR* label, const WCHAR* fileName, bool quiet);
    HRESULT Call(const WCHAR* returnLabel, const WCHAR* label, const WCHAR* fileName);
    HRESULT Return();
    // Runs commands until one waits (1) or ends the run (0, the call stack emptied); a failure
    // is logged and answered, and so is a run of more than BATTLE_SCRIPT_RUN_LIMIT commands
    // (E_FAIL). While the end flag is set, one command a call.
    HRESULT Run(CTaskInfo* task, CWork_Battle* context);
    // A function becomes current with the resume function (may be null); null resumes the saved
    // resume function (0x80070103 when there is none).
    HRESULT SetFrameHandler(BattleScriptCommandHandler frame, BattleScriptCommandHandler resume);
    // Reads the current command's parameters (its count from the copy); 1 without reading for 0.
    HRESULT SetupCommandParams(CParamCtrl3* params);
    // Passes records until one whose handler is a or b (current, S_OK); a wrap stops at the first
    // record with the end flag set. E_INVALIDARG without a.
    HRESULT SkipUntil(BattleScriptCommandHandler a, BattleScriptCommandHandler b);
    // Counts the wait timer down; true while time remains.
    bool TickWaitTimer(DWORD elapsedMs);
    void ResetStacks();
    void Release();

    CBtlScpFile& GetFile() { return m_File; }
    CParamAccess3& GetParamAccess() { return m_File.GetParamAccess(); }
    const SBattleScriptCommand& GetCommand() const { return m_Command; }
    BattleScriptCommandHandler GetFrameHandler() const { return m_pfnFrame; }
    BattleScriptCommandHandler GetResumeHandler() const { return m_pfnResume; }
    bool IsInitialized() const { return m_Initialized != 0; }
    bool IsEnded() const { return m_EndFlag != 0; }
    DWORD* GetEndFlag() { return &m_EndFlag; }
    LONG GetSelector() const { return m_Selector; }
    void SetSelector(LONG value) { m_Selector = value; }
    SFixedRamp& GetWaitTimer() { return m_WaitTimer; }
    std::unique_ptr<SBattleChoiceRecord>& GetChoiceRecord() { return m_pChoice; }
    // The handler of the record under the cursor becomes current (resume cleared); E_FAIL
    // without one.
    HRESULT FetchHandler();

private:
    DWORD m_Initialized = 0;
    CBtlScpFile m_File;
    DWORD m_EndFlag = 0;
    BattleScriptCommandHandler m_pfnFrame = nullptr;
    BattleScriptCommandHandler m_pfnResume = nullptr;
    BattleScriptCommandHandler m_pfnDefault = nullptr;
    LONG m_Selector = 0;
    SFixedRamp m_WaitTimer;
    std::unique_ptr<SBattleChoiceRecord> m_pChoice;
    SBattleScriptCommand m_Command;
};

// The common end of a handler: one record on, and the handler there becomes current. A step
// without a handler logs "error : hr=..." with the caller's place and answers E_FAIL.
HRESULT StepBattleScript(const SSrcLoc* location, CBattleScript* script);
