// The theater's stage: the theater script, a vgs scene as background, the actors by id, and the
// anchor and skip state the scenario meets it with. All actors look through the shared eso camera;
// the scene's camera copies it every frame, so background and actors move together. Actors draw
// farthest from the eye first. Main thread only.
#pragma once

#include <map>

#include "Common/Utilitys/TheaterParam.h"
#include "Common/vgs/VGSQWScene.h"
#include "Game/AdvPart/AdvTheater/AdvTheater.h"
#include "Game/AdvPart/AdvTheater/AdvTheaterEso.h"
#include "Game/AdvPart/AdvTheater/AdvTheaterScript.h"

namespace AdvPart {

constexpr HRESULT E_THEATER_ESO_EXISTS = MakeHr(0x80071392);
constexpr HRESULT E_THEATER_NO_ESO = MakeHr(0x80070490);
constexpr INT THEATER_NO_ANCHOR = -1;

class CAdvTheaterPlayer : public IAdvTheater {
public:
    CAdvTheaterPlayer();
    ~CAdvTheaterPlayer() override;
    CAdvTheaterPlayer(const CAdvTheaterPlayer&) = delete;
    CAdvTheaterPlayer& operator=(const CAdvTheaterPlayer&) = delete;

    HRESULT Reset() override;
    HRESULT Release() override;
    HRESULT LoadScript(const WCHAR* name) override;
    HRESULT UnloadScript() override;
    // Also true without a script, or once a script stopped on an error: no anchor comes then.
    bool IsScriptEnded() override { return !m_ScriptLoaded || m_ScriptFinished || m_Script.IsEnded(); }
    HRESULT NotImplementedA() override { return E_NOTIMPL; }
    HRESULT NotImplementedB(DWORD, DWORD) override { return E_NOTIMPL; }
    INT GetAnchor() override { return m_Anchor; }
    bool HasAnchor() override { return m_Anchor != THEATER_NO_ANCHOR; }
    bool IsAnchorReached(DWORD id) override {
        return HasAnchor() && (m_Anchor == 0 || static_cast<DWORD>(m_Anchor) == id);
    }
    void ClearAnchor() override { m_Anchor = THEATER_NO_ANCHOR; }
    void SetAnchor(INT id) override { m_Anchor = id; }
    void SetSkip(bool on) override { m_Skip = on; }
    bool IsSkipping() override { return m_Skip; }
    HRESULT Update(DWORD elapsedMs) override;
    HRESULT Draw() override;
    HRESULT NotifyDeviceLost() override { return S_OK; }
    HRESULT NotifyDeviceReset() override { return S_OK; }
    HRESULT OnLostDevice() override;
    HRESULT OnResetDevice() override;
    HRESULT RequestTextureRestore() override;
    bool GetUserFlag() override { return m_UserFlag; }
    void SetUserFlag(bool on) override { m_UserFlag = on; }
    void ResetParam() override { m_Param.ResetTail(); }
    void Reserved() override {}

    // An id in use: 0x80071392. A failed load keeps the actor in the table.
    HRESULT CreateEso(DWORD id, const WCHAR* file, const WCHAR* component, const WCHAR* image, bool loop, bool flag5,
                      bool flag6);
    // No actor of the id: 0x80070490.
    HRESULT DeleteEso(DWORD id);
    CAdvTheaterEso* FindEso(DWORD id) const;
    void DeleteAllEso();
    // Starts loading "<name>.vgs" of "btf.arc"; the flag is not used.
    HRESULT LoadScene(const WCHAR* name, bool flag);
    // 0 prepared (or no scene asked for), 1 textures still loading, else the error.
    HRESULT FinishSceneLoad();
    // Only once a scene load was asked for.
    void ShowScene(bool show);
    void UnloadScene();
    HRESULT StepScript();
    // The length of the frame the current update runs for, in ms.
    DWORD GetFrameTime() const { return m_FrameMs; }
    HRESULT GetCameraEye(D3DXVECTOR3* eye) const;

    bool IsScriptLoaded() const { return m_ScriptLoaded; }
    bool IsScriptFinished() const { return m_ScriptFinished; }
    bool IsSceneShown() const { return m_SceneShown; }
    bool IsScenePrepared() const { return m_ScenePrepared; }
    bool IsSceneRequested() const { return m_SceneRequested; }
    const STheaterParam& GetParam() const { return m_Param; }
    CVGSQWScene& GetScene() { return m_Scene; }
    CAdvTheaterScript& GetScript() { return m_Script; }
    const std::map<DWORD, CAdvTheaterEso*>& GetActors() const { return m_Actors; }
    // The actors in the order of the last Draw (farthest first).
    const std::vector<CAdvTheaterEso*>& GetDrawOrder() const { return m_DrawOrder; }

private:
    void InrSortActors();

    std::map<DWORD, CAdvTheaterEso*> m_Actors;
    CVGSQWScene m_Scene;
    CScenarioVariable m_Globals;
    CScenarioVariable m_Locals;
    CAdvTheaterScript m_Script;
    bool m_ScriptLoaded = false;
    bool m_ScriptFinished = false;
    bool m_SceneRequested = false;
    bool m_SceneShown = false;
    bool m_ScenePrepared = false;
    INT m_Anchor = THEATER_NO_ANCHOR;
    bool m_Skip = false;
    DWORD m_FrameMs = 0;
    CTestESOPlay m_Stage;  // plays nothing: its Draw draws every actor of the shared pool
    STheaterParam m_Param;
    bool m_UserFlag = false;
    std::vector<std::pair<CAdvTheaterEso*, float>> m_Distances;
    std::vector<CAdvTheaterEso*> m_DrawOrder;
};

}  // namespace AdvPart
