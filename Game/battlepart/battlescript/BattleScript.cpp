/*
 * Runs a battle script one command at a time by keeping a pointer to the current command's handler
 * and calling it from Run. Loading, jumping, calling and returning all move the position in m_File
 * and then fetch the handler found there, so position and handler change together. A handler moves
 * the script on by replacing the frame function, through StepBattleScript or SetFrameHandler, and
 * sets its "more" argument if the next command should run in the same call. Init has to supply the
 * handler table before a script is loaded.
 */
#include "Game/battlepart/battlescript/BattleScript.h"

#include "Lib/app/Log.h"
#include "Platform/win/MessageBox.h"

CBattleScript::CBattleScript() = default;

CBattleScript::~CBattleScript() {
    Release();
}

HRESULT CBattleScript::Init(CScenarioVariable* globals, CScenarioVariable* locals, DWORD split,
                            const BattleScriptCommandHandler* table, DWORD count,
                            BattleScriptCommandHandler defaultHandler) {
    if (!table || count == 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const HRESULT hr = m_File.SetVariables(globals, locals, split, table, count);
    if (FAILED(hr)) return hr;
    m_pfnDefault = defaultHandler;
    m_Initialized = 1;
    return S_OK;
}

// Both pointers change only once a handler is found; on failure the previous pair stays installed.
// A successful fetch drops any pending resume function.
HRESULT CBattleScript::FetchHandler() {
    const BattleScriptCommandHandler handler = m_File.GetCommandHandler();
    if (!handler) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no handler in \"%s\"", m_File.GetFileName());
    m_pfnFrame = handler;
    m_pfnResume = nullptr;
    return S_OK;
}

HRESULT CBattleScript::LoadAndStart(const WCHAR* fileName) {
    const HRESULT hr = m_File.Open(BATTLE_SCRIPT_ARCHIVE, fileName);
    if (FAILED(hr)) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"", u"シナリオファイル \"%s\" が存在していません。\n[ hr = %08x ]",
                  fileName ? fileName : u"", hr);
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    // Cleared only here, after a successful open; Goto and Call leave it as it is. While it is
    // set, Run executes one handler per call.
    m_EndFlag = 0;
    return FetchHandler();
}

// quiet silences only a failed jump; a missing handler at the target is still logged by
// FetchHandler.
HRESULT CBattleScript::Goto(const WCHAR* label, const WCHAR* fileName, bool quiet) {
    const HRESULT hr = m_File.JumpToLabel(label, BATTLE_SCRIPT_ARCHIVE, fileName, quiet);
    if (FAILED(hr)) return quiet ? hr : LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return FetchHandler();
}

HRESULT CBattleScript::Call(const WCHAR* returnLabel, const WCHAR* label, const WCHAR* fileName) {
    const HRESULT hr = m_File.CallLabel(returnLabel, label, BATTLE_SCRIPT_ARCHIVE, fileName);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return FetchHandler();
}

HRESULT CBattleScript::Return() {
    const HRESULT hr = m_File.ReturnFromCall(BATTLE_SCRIPT_ARCHIVE);
    if (FAILED(hr)) return hr;
    return FetchHandler();
}

HRESULT CBattleScript::Run(CTaskInfo* task, CWork_Battle* context) {
    if (!m_pfnFrame) {
        m_File.ClearCallStack();
        return S_OK;
    }
    HRESULT hr = S_OK;
    bool more = false;
    DWORD commands = 0;
    do {
        // A script that jumps in a circle without waiting would hold the frame for ever.
        if (++commands > BATTLE_SCRIPT_RUN_LIMIT)
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : more than %u commands in one run of \"%s\"",
                         BATTLE_SCRIPT_RUN_LIMIT, m_File.GetFileName());
        const CCdReader31& cursor = GetParamAccess().GetCursor();
        const DWORD word = cursor.GetCommandWord();
        // Taken again on every pass, since the previous handler may have moved the cursor. The
        // last two fields are the low and high halves of the word: 0x00020005 gives 5 and 2.
        m_Command = {cursor.GetCommandId(), cursor.GetParamCount(), static_cast<WORD>(word),
                     static_cast<WORD>(word >> 16)};
        more = false;
        hr = m_pfnFrame(task, context, this, &more);
        if (FAILED(hr))
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : command %u at 0x%08x of \"%s\" : hr=0x%08x", m_Command.id,
                         m_File.GetCurrentOffset(), m_File.GetFileName(), hr);
        // A handler that ends the run may have cleared the frame function.
    } while (hr == S_OK && more && !m_EndFlag && m_pfnFrame);
    // Another success code, such as S_FALSE, also ends the run but reaches the caller with the
    // call stack untouched.
    if (hr != S_OK) return hr;
    m_File.ClearCallStack();
    return S_OK;
}

// A null frame switches to the stored resume function, which is used up by this: a second null
// call without a new resume fails.
HRESULT CBattleScript::SetFrameHandler(BattleScriptCommandHandler frame, BattleScriptCommandHandler resume) {
    if (frame) {
        m_pfnFrame = frame;
        m_pfnResume = resume;
        return S_OK;
    }
    if (!m_pfnResume) return LogHr(E_BATTLE_SCRIPT_NO_RETURN, SRC_LOC, LOG_ERROR, u"error : no resume function");
    m_pfnFrame = m_pfnResume;
    m_pfnResume = nullptr;
    return S_OK;
}

HRESULT CBattleScript::SetupCommandParams(CParamCtrl3* params) {
    if (!params) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // 1 is S_FALSE, so it passes a FAILED check; params has not been set up in that case.
    if (m_Command.paramCount == 0) return 1;
    const HRESULT hr = params->Setup(m_Command.paramCount);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : parameters of command %u at 0x%08x of \"%s\"", m_Command.id,
                     m_File.GetCurrentOffset(), m_File.GetFileName());
    return S_OK;
}

// The scan begins at the current command, so nothing is stepped if that one already matches. b may
// be null.
HRESULT CBattleScript::SkipUntil(BattleScriptCommandHandler a, BattleScriptCommandHandler b) {
    if (!a) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    BattleScriptCommandHandler handler = m_File.GetCommandHandler();
    // A wrap ends the scan, so it passes each record at most once.
    while (handler && handler != a && handler != b) {
        DWORD wrapped = 0;
        handler = m_File.Step(&wrapped, 0);
        if (wrapped) {
            m_EndFlag = 1;
            if (!handler) break;
            // After a wrap the handler reached is installed even if it is neither a nor b.
            m_pfnFrame = handler;
            m_pfnResume = nullptr;
            return S_OK;
        }
    }
    if (!handler) {
        if (m_EndFlag) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : skip ended on a record without handler");
        // No handler and no end flag: control goes back to the resume function, or fails if there
        // is none.
        return SetFrameHandler(nullptr, nullptr);
    }
    m_pfnFrame = handler;
    m_pfnResume = nullptr;
    return S_OK;
}

bool CBattleScript::TickWaitTimer(DWORD elapsedMs) {
    return m_WaitTimer.Step(static_cast<INT>(elapsedMs));
}

void CBattleScript::ResetStacks() {
    m_File.ClearCallStack();
    // With no frame function, Run does nothing but clear the call stack and return S_OK.
    m_pfnFrame = nullptr;
    m_pfnResume = nullptr;
}

void CBattleScript::Release() {
    m_File.Clear();
    m_pChoice.reset();
    m_Initialized = 0;
}

HRESULT StepBattleScript(const SSrcLoc* location, CBattleScript* script) {
    if (!script) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // The script's own end flag receives the wrap result, which is how Run's loop learns of it.
    const BattleScriptCommandHandler handler = script->GetFile().Step(script->GetEndFlag(), 0);
    if (!handler) return LogHr(E_FAIL, location, LOG_ERROR, u"error : hr=0x%08x", E_FAIL);
    return script->SetFrameHandler(handler, nullptr);
}
