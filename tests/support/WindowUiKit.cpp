/*
 * Brings up the engine's global objects around a temporary data folder and steps them frame by
 * frame on a clock of its own. Press, Hold, Pointer and Wheel only collect input; Frame hands it
 * to the global input object, runs the task controller and then forgets it. Construction order
 * matters: settings are read from the registry file written just before, and the controller is
 * made on an initialised control manager.
 */
#include "tests/support/WindowUiKit.h"

#include <cstdlib>
#include <filesystem>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/Initial/AppEnvironment.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/UserInterface/InputObjects.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/main/EngineState.h"
#include "Common/main/Frame.h"
#include "Common/main/FrameTimer.h"
#include "Lib/dx/MouseWheel.h"
#include "Platform/win/WinTime.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/RegistryText.h"
#include "tests/support/VykKit.h"

namespace TestSupport {

namespace {

SGfxGraphicsOptions ProgramDevice() {
    SGfxGraphicsOptions options;
    options.target = &g_Graphics;
    return options;
}

}  // namespace

CWindowUiWorld::CWindowUiWorld()
    : m_Registry("TALVONEX_REGISTRY", dir.File("registry.reg").string()), gfx(ProgramDevice()) {
    ResetEngineState();
    // The pointer lives on between worlds: where an earlier test clicked a button, this one's
    // first click would land on it again.
    g_InputPlus.SetMousePosition(0);
    Platform::SetTimeSource([this] { return m_Now.load(); });
    const std::string folder = dir.Path().string() + "/";
    dir.Write("registry.reg", ProgramRegistryText(folder, folder, folder));
    EXPECT_TRUE(ReadRegistrySettings());
    EXPECT_TRUE(g_UIControl.Init());
    g_pTaskController = new CTaskController;
    EXPECT_TRUE(g_pTaskController->Init(&g_UIControl, &g_Graphics));
    // The root rests: the tests' tasks are top-level tasks of its scene.
    g_pTaskController->GetDefaultRoot()->SetMoveFunc(TaskDoneFunc, nullptr);
    EXPECT_EQ(g_ThreadWorker.Start(nullptr, 0), TJ_OK);
}

CWindowUiWorld::~CWindowUiWorld() {
    // The controller goes first, while the control manager it was given still exists. The null
    // pointer is what Frame and Root test for.
    delete g_pTaskController;
    g_pTaskController = nullptr;
    g_ThreadWorker.Stop();
    g_UIControl.Release();
    ResetEngineState();
}

void CWindowUiWorld::WriteWindowPicture(const std::string& name, DWORD width, DWORD height, DWORD argb) {
    WriteVyk(dir, "wnd/" + name, CImageLoadWorld::Container({SolidPng(width, height, argb)}));
}

void CWindowUiWorld::WriteWindowPicture(const std::string& name, DWORD width, DWORD height,
                                        const std::function<DWORD(DWORD x, DWORD y)>& argb) {
    WriteVyk(dir, "wnd/" + name, CImageLoadWorld::Container({ArgbPng(width, height, argb)}));
}

bool CWindowUiWorld::CopySampleArchive(const std::string& name) {
    const char* bin = std::getenv("TALVONEX_BIN_DIR");
    std::error_code error;
    // With the error code overload a missing source or an existing target gives false instead of
    // an exception.
    if (bin) std::filesystem::copy_file(std::filesystem::path(bin) / "data" / name, dir.Path() / name, error);
    return bin && !error;
}

void CWindowUiWorld::Pointer(INT x, INT y) {
    // x goes in the low word and y in the high word: (100, 50) becomes 0x00320064. The WORD casts
    // keep a negative x from spilling into y.
    m_Pointer = static_cast<DWORD>(static_cast<WORD>(x)) | static_cast<DWORD>(static_cast<WORD>(y)) << 16;
    m_PointerMoved = true;
}

bool CWindowUiWorld::Frame(DWORD ms) {
    m_Now += ms;
    g_FrameTimer.m_gameDelta = ms;
    g_InputPlus.UpdateIdleTime();
    if (m_PointerMoved) g_InputPlus.SetMousePosition(m_Pointer);
    m_PointerMoved = false;
    g_InputPlus.Update(false, false, ms, false, false);
    // A pressed action counts as held too. The last argument below is what was held a frame ago
    // and no longer is: an action pressed once is released in the next frame.
    const ULONGLONG held = m_Held | m_Pressed;
    g_InputPlus.InjectActions(held, m_Pressed, m_Pressed, m_LastHeld & ~held);
    m_LastHeld = held;
    // One notch is 120 units in the high word, as in WM_MOUSEWHEEL; -1 notch becomes 0xFF88 there.
    if (m_Notches) OnMouseWheel(static_cast<WPARAM>(static_cast<WORD>(m_Notches * 120)) << 16);
    // Input lasts one frame, so a test that keeps an action down calls Hold before each one.
    m_Pressed = m_Held = 0;
    m_Notches = 0;
    const bool running = g_pTaskController && g_pTaskController->Frame(ReadFrameInput());
    // Pressed actions are cleared only after the controller's frame has had the chance to see
    // them.
    g_InputPlus.ClearPressed();
    EndFrameWheel(ms);
    return running;
}

std::vector<DWORD> CWindowUiWorld::Screen() {
    IDirect3DSurface9* backBuffer = nullptr;
    if (FAILED(gfx.Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) return {};
    std::vector<DWORD> pixels = gfx.ReadSurface(backBuffer);
    backBuffer->Release();
    return pixels;
}

CTaskInfo* CWindowUiWorld::Root() const {
    return g_pTaskController ? g_pTaskController->GetDefaultRoot() : nullptr;
}

}  // namespace TestSupport
