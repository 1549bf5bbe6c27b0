// The 3D scene behind the in-game menu, the status window and the extras: a task that fades the
// screen below it to black while one of two scenes of "gd.arc" loads, fades the scene in, can
// switch to the other scene, and on closing fades to black and ends itself (its owner then finds
// its slot task no longer alive). All fades take 200 ms; a key during a load completes every fade
// of that scene at once. Main thread only.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"
#include "Common/vgs/VGSQWScene.h"

namespace GameMenu {

constexpr DWORD MENU_BG_FADE_MS = 200;
constexpr DWORD MENU_BG_KINDS = 2;  // 0 "汎用背景.vgs", 1 "汎用背景02.vgs"

enum EMenuBgPhase : DWORD {
    MENU_BG_ENDED = 0,
    MENU_BG_LOAD = 1,      // the scene starts loading, the task shows
    MENU_BG_COVER = 2,     // the screen below fades to black until the textures are in
    MENU_BG_UNCOVER = 3,   // the scene fades in
    MENU_BG_SHOWN = 4,     // idle; a change request leaves
    MENU_BG_LEAVE = 5,     // a change or a close starts
    MENU_BG_FADE_OUT = 6,  // to black: then the next scene, or hidden
    MENU_BG_END_FADE = 7,  // hidden, the black fades from what is below; then the task ends
    MENU_BG_PHASES = 8,
};

class CTWork_MenuBg : public ITaskWork {
public:
    ~CTWork_MenuBg() override;

    // Hidden (the start gave the functions and priorities); fill 0, the kind's scene, phase 1.
    HRESULT Setup(CTaskInfo* task, DWORD kind);
    // The kind's scene to load next and the change flag; E_INVALIDARG (logged, nothing changed) for
    // a kind of 2 or more.
    HRESULT SetKind(DWORD kind);
    // The phase's handler, the scene's motion, then the skip flag on interrupting input.
    HRESULT Move(DWORD ms);
    // The scene while its textures are in and not released, then the black fill.
    HRESULT Draw();

    CTaskInfo* m_pTask = nullptr;
    CVGSQWScene m_Scene;
    bool m_Loaded = false;
    bool m_TexturesCreated = false;
    WORD m_Fill = 0;  // alpha of the black over the scene
    DWORD m_Timer = 0;
    bool m_Ready = false;  // the scene has been shown
    bool m_Skip = false;
    DWORD m_Phase = MENU_BG_ENDED;
    const WCHAR* m_pSceneName = nullptr;  // the scene to load; null: none
    bool m_Change = false;
    bool m_TexturesReleased = false;

private:
    using PhaseFunc = HRESULT (CTWork_MenuBg::*)(DWORD ms);
    static const PhaseFunc kPhases[MENU_BG_PHASES];

    HRESULT PhaseNone(DWORD ms);
    HRESULT PhaseLoad(DWORD ms);
    HRESULT PhaseCover(DWORD ms);
    HRESULT PhaseUncover(DWORD ms);
    HRESULT PhaseShown(DWORD ms);
    HRESULT PhaseLeave(DWORD ms);
    HRESULT PhaseFadeOut(DWORD ms);
    HRESULT PhaseEndFade(DWORD ms);
    // The timer on by ms; true once the fade is over (200 ms, or the skip flag).
    bool InrFadeStep(DWORD ms);
};

}  // namespace GameMenu

// The fixed camera of the menu backgrounds and the title: eye and target on the x axis.
void SetMenuBgCamera(CVGScene* scene);
// A loaded scene over the whole screen with its active camera and clearing; the viewport, the
// transforms and the states are the defaults before and after.
HRESULT DrawMenuBgScene(CVGScene* scene);

// The task in the slot under the parent. E_INVALIDARG for a null slot or a kind of 2 or more;
// E_OUTOFMEMORY when the task or work can't be made; failures logged, the task then gone.
HRESULT StartMenuBg(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority, DWORD kind);
// Fades out and ends, unless it has ended already (phase 0). 1 without a live task.
HRESULT CloseMenuBg(CTaskInfo* task);
// The scene has been shown; false without a live task.
bool IsMenuBgReady(CTaskInfo* task);
// Switches to the kind's scene with a fade through black. 0 without a live task.
HRESULT ChangeMenuBg(CTaskInfo* task, DWORD kind);
// A change waits or runs; false without a live task.
bool IsMenuBgChanging(CTaskInfo* task);
// The scene's video textures released for a while (the scene stops drawing, the fill does not),
// and made again. 0 without a live task.
HRESULT ReleaseMenuBgTextures(CTaskInfo* task);
HRESULT RestoreMenuBgTextures(CTaskInfo* task);
