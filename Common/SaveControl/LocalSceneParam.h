// The current scene's state that a save keeps. Main thread only.
//
// Only the two names are kept yet; the script position, the title, the text style and the call
// stack come with the scenario player.
#pragma once

#include "Platform/win/WinError.h"

constexpr DWORD SCENE_NAME_MAX = 128;

class CLocalSceneParam {
public:
    CLocalSceneParam();
    virtual ~CLocalSceneParam() = default;

    // Scenario "main", no recovery-point name.
    void Reset();
    // E_INVALIDARG for null; a longer name is cut to 128 characters and 0x8007007A answered.
    HRESULT SetScenarioName(const WCHAR* name);
    const WCHAR* GetScenarioName() const { return m_ScenarioName; }
    HRESULT SetRecoveryName(const WCHAR* name);
    const WCHAR* GetRecoveryName() const { return m_RecoveryName; }

private:
    WCHAR m_ScenarioName[SCENE_NAME_MAX + 1];
    WCHAR m_RecoveryName[SCENE_NAME_MAX + 1];
};
