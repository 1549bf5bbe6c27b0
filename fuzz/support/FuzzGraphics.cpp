/*
 * Builds the global device object on the first request and hands the same pointer to later
 * callers. The whole sequence sits in the initialiser of a function static, which the language
 * runs once even if threads race for it. Create comes last because it takes the window, the
 * Direct3D object and the present parameters. A step that fails traps, so a caller has no null to
 * handle.
 */
#include "fuzz/support/FuzzGraphics.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Platform/win/Desktop.h"
#include "Platform/win/WinWindow.h"

namespace FuzzSupport {

CGraphics* Graphics() {
    static CGraphics* const graphics = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.lpszClassName = u"TalvonexFuzz";
        // A class name can be registered once per module, so this must stay inside the run-once
        // initialiser.
        if (!RegisterClassExW(&windowClass)) __builtin_trap();
        const HWND window = CreateWindowExW(0, u"TalvonexFuzz", u"fuzz", WS_OVERLAPPED, 0, 0, 800, 600,
                                            nullptr, nullptr, nullptr, nullptr);
        // Kept for the process, as the program keeps its own.
        static IDirect3D9* const d3d = Direct3DCreate9(D3D_SDK_VERSION);
        if (!window || !d3d) __builtin_trap();
        // Static because params carries its address into g_Graphics, which outlives this lambda.
        static D3DPRESENT_PARAMETERS present{};
        present.BackBufferWidth = 800;
        present.BackBufferHeight = 600;
        present.BackBufferFormat = D3DFMT_X8R8G8B8;
        present.SwapEffect = D3DSWAPEFFECT_DISCARD;
        present.Windowed = TRUE;
        present.EnableAutoDepthStencil = TRUE;
        present.AutoDepthStencilFormat = D3DFMT_D16;
        // Presenting does not wait for the display's refresh.
        present.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        const SGraphicsCreateParams params{d3d,
                                           0,
                                           D3DDEVTYPE_HAL,
                                           window,
                                           D3DCREATE_MULTITHREADED | D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                           &present,
                                           D3DFMT_X8R8G8B8,
                                           D3DFMT_A8R8G8B8,
                                           1,
                                           true,
                                           D3DMULTISAMPLE_NONE,
                                           false};
        if (FAILED(g_Graphics.Create(params))) __builtin_trap();
        return &g_Graphics;
    }();
    return graphics;
}

}  // namespace FuzzSupport
