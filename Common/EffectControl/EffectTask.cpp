/*
 * Holds the steps that screen-effect tasks have in common: fetching the task's work with a class
 * check, drawing inside a scene, asking the option, and copying the screen into a texture. The
 * functions keep no state of their own and work on g_Graphics and g_SystemInf.
 */
#include "Common/EffectControl/EffectTask.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/SystemOption/SystemInf.h"
#include "Lib/app/ExitError.h"

ITaskWork* InrEffectWork(const SSrcLoc* location, CTaskInfo* task, ITaskWorkAlloc* alloc) {
    ITaskWork* work = task ? task->GetWork() : nullptr;
    // This check is what makes the static_cast in GetEffectWork valid.
    if (work && alloc->IsKindOf(work)) return work;
    Log(location, LOG_ERROR, u"screen effect task \"%s\": no work of its class", task ? task->GetName() : u"?");
    ReportExitErrorHr(location, work ? E_TASK_BAD_CAST : E_TASK_NO_WORK);
    return nullptr;
}

HRESULT DrawEffectScene(const std::function<HRESULT()>& draw) {
    return g_Graphics.DrawScene(draw);
}

bool IsEffectDrawn(bool drawOnlyWithOption) {
    return !drawOnlyWithOption || g_SystemInf.GetScreenEffect(false) != 0;
}

RECT GetEffectScreenRect() {
    return {0, 0, static_cast<LONG>(g_Graphics.m_PresentParams.BackBufferWidth),
            static_cast<LONG>(g_Graphics.m_PresentParams.BackBufferHeight)};
}

HRESULT CopyScreenToEffectTexture(CVTexture* texture, const WCHAR* effect) {
    if (!texture || !texture->GetTexture() || !g_Graphics.m_pDevice)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"%s: no screen texture or no device", effect);
    IDirect3DDevice9* device = g_Graphics.m_pDevice;
    const RECT screen = GetEffectScreenRect();
    IDirect3DSurface9* level = nullptr;
    IDirect3DSurface9* target = nullptr;
    HRESULT hr = texture->GetTexture()->GetSurfaceLevel(0, &level);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"%s: the screen texture has no level 0", effect);
    hr = device->GetRenderTarget(0, &target);
    if (SUCCEEDED(hr)) {
        // Source and destination use the same rectangle, so nothing is scaled and level 0 must be
        // at least as large as the back buffer.
        hr = device->StretchRect(target, &screen, level, &screen, D3DTEXF_NONE);
        target->Release();
        if (FAILED(hr)) LogHr(hr, SRC_LOC, LOG_ERROR, u"%s: the screen could not be copied", effect);
    } else {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"%s: no render target to copy", effect);
    }
    // GetSurfaceLevel and GetRenderTarget each add a reference; level is released here on both
    // paths, target only where it was obtained.
    level->Release();
    return hr;
}
