/*
 * Runs a 3D scene as a child task whose camera circles a fixed point. StartLampSquareScene makes
 * the task with Load as its set-up; after that InrMove advances the clock, camera and scripts, and
 * InrDraw draws the result. The clock in CLampSquareScene is the only orbit state, and the camera
 * position is worked out afresh from it on each move. Errors while running are logged and the task
 * carries on, whereas a failed load is answered to the caller.
 */
#include "Game/LogoPart/LampSquareScene.h"

#include <cmath>
#include <string>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/Utilitys/AppFolders.h"
#include "Game/GameMain/GameObjects.h"
#include "Lib/app/Log.h"

namespace {

constexpr float kOrbitRadius = 26.0f;
// The eye stands 1.5 above the target at a distance of 26, so the camera looks down by about 3
// degrees.
constexpr float kEyeHeight = 9.0f;
constexpr float kTargetHeight = 7.5f;

STaskResult InrMove(CTaskInfo* task) {
    CTWork_LampSquareScene* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    // A script error doesn't end the task: it is logged and the next frame tries again.
    const HRESULT hr = work->lampSquare.Move(GetFrameInput().gameDelta);
    if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"lamp square : scripts failed : hr=0x%08x", hr);
    return TASK_DONE;
}

STaskResult InrDraw(CTaskInfo* task) {
    CTWork_LampSquareScene* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    // A frame the scene can't draw leaves the rest of the screen to the others.
    g_Graphics.DrawScene([work] {
        const HRESULT hr = work->lampSquare.Draw();
        if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"lamp square : not drawn : hr=0x%08x", hr);
        return S_OK;
    });
    return TASK_DONE;
}

}  // namespace

void GetLampSquareCamera(DWORD ms, D3DXVECTOR3* eye, D3DXVECTOR3* target) {
    // The remainder is taken on integers, so the float keeps its precision however long the clock
    // has run. At 10000 ms the turn is 0.25 and the eye is at about (26, 9, 0); at 0 it is at (0,
    // 9, -26).
    const float turn = static_cast<float>(ms % LAMP_SQUARE_ORBIT_MS) / LAMP_SQUARE_ORBIT_MS;
    const float angle = turn * 6.2831853f;
    *eye = D3DXVECTOR3(kOrbitRadius * std::sin(angle), kEyeHeight, -kOrbitRadius * std::cos(angle));
    *target = D3DXVECTOR3(0, kTargetHeight, 0);
}

HRESULT CLampSquareScene::Load() {
    const std::u16string file = std::u16string(GetDataFolder()) + u"lamp_square.vgs";
    HRESULT hr = scene.Load(nullptr, file.c_str(), g_Graphics.IsHardwareVertexProcessing(), true);
    // Move and Draw both need the current camera, so a scene without one is refused at load.
    if (SUCCEEDED(hr) && scene.GetCamera(-1) == nullptr) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = scene.CreateTextures();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_WARNING, u"lamp square : \"%s\" not loaded", file.c_str());
    scene.SetTextureFilter(g_Graphics.m_MagFilter, g_Graphics.m_MinFilter);
    scene.Prepare();
    scene.SetBloomTargets(&g_BloomTexture[0], &g_BloomTexture[1]);
    clock = 0;
    // A step of 0 ms puts the camera at the start of the orbit before the first draw.
    return Move(0);
}

HRESULT CLampSquareScene::Move(DWORD ms) {
    clock += ms;
    D3DXVECTOR3 eye, target;
    GetLampSquareCamera(clock, &eye, &target);
    CVGSCamera* camera = scene.GetCamera(-1);
    if (camera == nullptr) return E_FAIL;
    camera->SetEyeV(&eye);
    camera->SetTargetV(&target);
    return scene.UpdateMotion(static_cast<INT>(ms));
}

HRESULT CLampSquareScene::Draw() {
    IDirect3DDevice9* device = scene.GetDevice();
    CVGSCamera* camera = scene.GetCamera(-1);
    if (device == nullptr || camera == nullptr) return E_FAIL;
    // Only depth is cleared, to the far value 1, so that depth left by earlier drawing can't hide
    // the scene.
    HRESULT hr = device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1, 0);
    if (SUCCEEDED(hr)) hr = camera->Apply(device);
    if (SUCCEEDED(hr)) hr = scene.Draw(true, nullptr);
    return hr;
}

HRESULT StartLampSquareScene(CTaskInfo** slot, CTaskInfo* parent) {
    const SChildTaskDesc desc{.what = u"lamp square scene",
                              .parent = parent,
                              .drawPriority = LAMP_SQUARE_DRAW_PRIORITY,
                              .move = InrMove,
                              .draw = InrDraw,
                              .shown = true};
    const HRESULT hr = CreateChildTask<CTWork_LampSquareScene>(
        SRC_LOC, slot, desc, nullptr,
        [](CTaskInfo*, CTWork_LampSquareScene* work) { return work->lampSquare.Load(); });
    if (SUCCEEDED(hr)) Log(SRC_LOC, LOG_REPORT, u"lamp square : scene shown");
    return hr;
}
