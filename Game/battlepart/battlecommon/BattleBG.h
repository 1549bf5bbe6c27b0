// The battle's 3D field: two scenes of "btf.arc" (the one shown and the one to switch to), the
// battle camera, and for each scene the light and the bloom its file selected, so that the field
// can go back to them after the chain lighting. One object for the program. Main thread only; the
// scenes' textures load on the job worker and are polled.
#pragma once

#include "Common/vgs/VGSQWScene.h"

constexpr DWORD BATTLE_BG_SCENES = 2;
constexpr DWORD BATTLE_BG_NAME_CHARS = 255;
constexpr LONG BATTLE_BG_CURRENT = -1;

// The light or bloom a scene file selected: its enabled bit and its name (empty: none).
struct SBattleBGElement {
    DWORD enabled = 0;
    WCHAR name[BATTLE_BG_NAME_CHARS + 1] = {};
};

class CBattleBG {
public:
    CBattleBG() = default;
    CBattleBG(const CBattleBG&) = delete;
    CBattleBG& operator=(const CBattleBG&) = delete;

    // The scene of the index (0, 1 or -1 for the current one) unloaded with its records cleared,
    // then loaded from "btf.arc" with the program's bloom targets and screen size, prepared, its
    // active light and bloom recorded and drawn twice along x. No name or another index:
    // E_INVALIDARG; a failed load: "Failed of Load Scene. [name]" with its error.
    HRESULT LoadScene(const WCHAR* name, LONG index);
    // The scene shown until now keeps (restore) or releases its video textures; the index becomes
    // current and its textures are made once loaded. Index 0 or 1 only.
    HRESULT SelectScene(LONG index, bool restore);
    // The named light and bloom in the current scene, bloom switched on.
    HRESULT SetLightAndBloom(const WCHAR* light, const WCHAR* bloom);
    // The current index's recorded light and bloom again; bloom off when none was recorded.
    HRESULT RestoreLightAndBloom();
    // The video textures of the scene (-1: the current one); "Failed of Update Texture. [index]".
    HRESULT UpdateTextures(LONG index);
    // Both records cleared and both scenes unloaded.
    void Release();

    // 0, 1 or -1 (current); null for another index.
    CVGSQWScene* GetScene(LONG index);
    CVGSQWScene* GetCurrentScene() { return m_pCurrent; }
    LONG GetCurrentIndex() const { return m_Current; }
    const SBattleBGElement& GetLightRecord(DWORD index) const {
        return m_Lights[index < BATTLE_BG_SCENES ? index : 0];
    }
    const SBattleBGElement& GetBloomRecord(DWORD index) const {
        return m_Blooms[index < BATTLE_BG_SCENES ? index : 0];
    }
    // The camera the field is drawn with; the background task moves it.
    CVGSCamera& GetCamera() { return m_Camera; }

private:
    LONG InrIndex(LONG index) const { return index < 0 ? m_Current : index; }

    LONG m_Current = 0;
    CVGSQWScene m_Scenes[BATTLE_BG_SCENES];
    CVGSQWScene* m_pCurrent = &m_Scenes[0];
    SBattleBGElement m_Lights[BATTLE_BG_SCENES];
    SBattleBGElement m_Blooms[BATTLE_BG_SCENES];
    CVGSCamera m_Camera;
};

extern CBattleBG g_BattleBG;

// Whether the textures of scene 0, 1 or the current one (-1) have loaded: false for another
// index, and false with the load's error in *error (when given) once a texture failed.
bool IsFieldSceneTextureLoaded(LONG index, HRESULT* error = nullptr);
