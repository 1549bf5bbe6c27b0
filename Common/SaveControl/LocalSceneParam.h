// The current scene's state that a save keeps. Main thread only.
//
// Kept yet: the scenario and recovery names, the script position and digest, the message text's
// base style (its defaults) and the script call stack. The title, the text style's setters and
// the saved record come with the save data.
#pragma once

#include <deque>

#include "Platform/win/WinError.h"

constexpr DWORD SCENE_NAME_MAX = 128;
constexpr DWORD SCENE_DIGEST_SIZE = 16;
constexpr HRESULT E_CALL_STACK_EMPTY = MakeHr(0x80070103);  // HRESULT_FROM_WIN32(ERROR_NO_MORE_ITEMS)

// One entry of the script call stack: the calling script, the return point to resume at (a
// name of that script's return-point table), the scenario work's source line at the call, and
// whether the return drops an argument level of the parameter stack.
struct SScriptCallFrame {
    WCHAR scenario[SCENE_NAME_MAX + 1];
    WCHAR label[SCENE_NAME_MAX + 1];
    DWORD sourceLine;
    DWORD popsArguments;
};

class CLocalSceneParam {
public:
    CLocalSceneParam();
    virtual ~CLocalSceneParam() = default;

    // Scenario "main", no recovery-point name, position and digest 0, the default text style,
    // an empty call stack.
    void Reset();
    // E_INVALIDARG for null; a longer name is cut to 128 characters and 0x8007007A answered.
    HRESULT SetScenarioName(const WCHAR* name);
    const WCHAR* GetScenarioName() const { return m_ScenarioName; }
    HRESULT SetRecoveryName(const WCHAR* name);
    const WCHAR* GetRecoveryName() const { return m_RecoveryName; }

    // The byte offset of the current command in the compiled script, and the scenario work's
    // value kept beside it (its source line).
    void SetScriptOffset(DWORD offset) { m_ScriptOffset = offset; }
    DWORD GetScriptOffset() const { return m_ScriptOffset; }
    void SetScriptTaskValue(DWORD value) { m_ScriptTaskValue = value; }
    DWORD GetScriptTaskValue() const { return m_ScriptTaskValue; }
    // The MD5 digest of the running script file (16 bytes); null clears it.
    void SetScenarioDigest(const BYTE* digest);
    const BYTE* GetScenarioDigest() const { return m_ScenarioDigest; }

    // The message text's base style: size in percent, colour and sub colour (0xBBGGRR).
    DWORD GetFontScale() const { return m_FontScale; }
    DWORD GetFontColor() const { return m_FontColor; }
    DWORD GetFontSubColor() const { return m_FontSubColor; }
    // The message window that text goes to (0, the message window).
    LONG GetWindowIndex() const { return m_TextOutput; }

    // E_INVALIDARG for null; E_OUTOFMEMORY when the stack cannot grow.
    HRESULT PushCallFrame(const SScriptCallFrame* frame);
    // Copies the top frame out and removes it: E_INVALIDARG for null, E_CALL_STACK_EMPTY
    // (logged) when the stack is empty.
    HRESULT PopCallFrame(SScriptCallFrame* frame);
    DWORD GetCallStackDepth() const { return static_cast<DWORD>(m_CallStack.size()); }

private:
    WCHAR m_ScenarioName[SCENE_NAME_MAX + 1];
    WCHAR m_RecoveryName[SCENE_NAME_MAX + 1];
    DWORD m_ScriptOffset = 0;
    DWORD m_ScriptTaskValue = 0;
    BYTE m_ScenarioDigest[SCENE_DIGEST_SIZE] = {};
    DWORD m_FontScale = 100;
    DWORD m_FontColor = 0xFFFFFF;
    DWORD m_FontSubColor = 0;
    LONG m_TextOutput = 0;
    std::deque<SScriptCallFrame> m_CallStack;
};
