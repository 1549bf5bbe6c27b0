// A headless device object of 800 x 600 in a hidden window, as the program makes it, for the
// benchmarks that draw through the engine's device object.
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "Platform/win/WinGdi.h"
#include "Platform/win/WinWindow.h"
#include "bench/BenchFrame.h"
#include "tests/support/HeadlessDevice.h"

namespace Bench {

inline LRESULT BenchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

class CBenchDevice {
public:
    // The device on the program's own object when given (what code that reaches it as a global
    // draws on), else on one of its own.
    explicit CBenchDevice(CGraphics* target = nullptr) : m_pGraphics(target ? target : &m_Graphics) {
        if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &BenchWindowProc;
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        windowClass.lpszClassName = u"BenchDevice";
        RegisterClassExW(&windowClass);
        m_Window = CreateWindowExW(0, u"BenchDevice", u"bench", WS_OVERLAPPED, 0, 0, 800, 600, nullptr, nullptr,
                                   nullptr, nullptr);
        m_pD3d = Direct3DCreate9(D3D_SDK_VERSION);
        if (!m_Window || !m_pD3d) return;
        m_Present = TestSupport::HeadlessPresentParams({});
        m_Present.hDeviceWindow = m_Window;
        const SGraphicsCreateParams params{m_pD3d,
                                           0,
                                           D3DDEVTYPE_HAL,
                                           m_Window,
                                           D3DCREATE_MULTITHREADED | D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                           &m_Present,
                                           D3DFMT_X8R8G8B8,
                                           D3DFMT_A8R8G8B8,
                                           1,
                                           false,
                                           D3DMULTISAMPLE_NONE,
                                           false};
        m_Ready = SUCCEEDED(m_pGraphics->Create(params));
    }
    ~CBenchDevice() {
        m_pGraphics->Release();
        if (m_pD3d) m_pD3d->Release();
        if (m_Window) DestroyWindow(m_Window);
        UnregisterClassW(u"BenchDevice", nullptr);
    }
    CBenchDevice(const CBenchDevice&) = delete;
    CBenchDevice& operator=(const CBenchDevice&) = delete;

    bool Ready() const { return m_Ready; }
    CGraphics& Graphics() { return *m_pGraphics; }

private:
    HWND m_Window = nullptr;
    IDirect3D9* m_pD3d = nullptr;
    D3DPRESENT_PARAMETERS m_Present{};
    CGraphics m_Graphics;
    CGraphics* m_pGraphics;
    bool m_Ready = false;
};

// Seconds of the calling thread's work of one frame of the program's device object, between
// BeginScene and EndScene; OpenGL is waited for afterwards, outside the timing. By the wall clock,
// or with threadClock by this thread's CPU clock, which a loaded machine's other work leaves out.
template <class F>
double CpuFrame(F draw, bool threadClock = false) {
    g_Graphics.ClearScreen();
    const auto start = std::chrono::steady_clock::now();
    const double startCpu = threadClock ? ThreadCpuSeconds() : 0;
    g_Graphics.BeginScene();
    draw();
    g_Graphics.EndScene();
    const double seconds = threadClock
                               ? ThreadCpuSeconds() - startCpu
                               : std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Platform::GfxWaitIdle(g_Graphics.m_pDevice);
    return seconds;
}

// A screen's frame against the same picture drawn directly, side by side in each iteration (after
// `refill`, which puts back what a frame used up), by this thread's CPU clock; counters
// "<name>_us", "direct_us" and their "ratio".
template <class R, class F, class G>
void CompareFrames(benchmark::State& state, const char* name, R refill, F frame, G direct) {
    refill();
    CpuFrame(frame, true);
    CpuFrame(direct, true);
    double frameSeconds = 0, directSeconds = 0;
    for (auto _ : state) {
        refill();
        directSeconds += CpuFrame(direct, true);
        frameSeconds += CpuFrame(frame, true);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["direct_us"] = directSeconds * 1e6 / frames;
    state.counters[std::string(name) + "_us"] = frameSeconds * 1e6 / frames;
    state.counters["ratio"] = directSeconds > 0 ? frameSeconds / directSeconds : 0;
}

}  // namespace Bench
