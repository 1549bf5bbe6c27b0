// The input work of one frame: the input state's update over the keyboard and 32 pad slots
// through the default key assignment plus the axes, hats and first buttons of pads 2 to 32 (or
// every byte of every pad) bound to the actions, then the XInput controller's update and key map;
// and one read of a DirectInput stick on a virtual joystick through SDL, buffered changes
// included.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "Common/SystemOption/KeyAssign.h"
#include "Lib/dx/360Controller.h"
#include "Lib/dx/DirectInput.h"
#include "Lib/dx/InputPlus.h"
#include "Platform/input/PadTestHooks.h"
#include "Platform/win/WinWindow.h"

namespace {

constexpr DWORD FRAME_MS = 16;

// A pad whose bytes change from read to read, so that edges and repeats have work.
class CChangingPad : public IJoyStick {
public:
    bool GetState(BYTE state[64], BYTE analog[64]) override {
        for (int i = 0; i < 64; ++i) {
            m_seed = m_seed * 1664525u + 1013904223u;
            analog[i] = static_cast<BYTE>(m_seed >> 24);
            state[i] = analog[i] >= 128 ? 0x80 : 0;
        }
        return true;
    }

private:
    DWORD m_seed = 12345;
};

void BM_InputStateFrame(benchmark::State& state) {
    const bool everyByte = state.range(0) != 0;
    CKeyAssignInfo keys;
    SetDefaultKeyAssign(&keys);
    CInputPlus input;
    C360KeyMap keyMap;
    ApplyKeyAssign(&input, &keyMap, &keys);
    input.SetClientSize(800, 600);
    input.SetRepeatDelays(400, 33);
    static CChangingPad pads[INPUT_PAD_SLOTS];
    for (DWORD slot = 0; slot < INPUT_PAD_SLOTS; ++slot) {
        input.SetJoystick(slot, &pads[slot]);
        for (DWORD code = 0; code < INPUT_PAD_BYTES; ++code) {
            const ULONGLONG mask = 1ull << (code % 24);
            if (everyByte || (slot > 0 && code < 40))
                input.AddBindingKey(mask, static_cast<BYTE>(slot + 1), code);
        }
    }
    C360Controller controller;
    controller.SetRepeatDelays(400, 33);
    for (auto _ : state) {
        controller.Update(FRAME_MS, false);
        input.Update(true, false, FRAME_MS, true, false);
        Apply360ControllerToInput(&input, &controller, &keyMap);
        benchmark::DoNotOptimize(input.GetPressedOrRepeat());
        input.ClearPressed();
    }
}
BENCHMARK(BM_InputStateFrame)->ArgName("everyPadByte")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DirectInputStickRead(benchmark::State& state) {
    Platform::SetVirtualPadsOnly(true);
    Platform::SVirtualPadDesc desc;
    desc.name = "bench stick";
    Platform::CVirtualPad pad(desc);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &DefWindowProcW;
    windowClass.lpszClassName = u"InputFrameBench";
    RegisterClassExW(&windowClass);
    HWND window =
        CreateWindowExW(0, u"InputFrameBench", u"bench", 0, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    CDI di;
    CJoyStick stick;
    if (!pad.IsAttached() || FAILED(di.Init(nullptr, 0)) || di.GetDeviceCount() != 1 ||
        !stick.Setup(di.GetDevice(0), window, 0, 1)) {
        state.SkipWithError("no virtual stick");
    } else {
        BYTE bytes[64], analog[64];
        SHORT value = 0;
        for (auto _ : state) {
            // Two changes a read: one axis and one button.
            value = static_cast<SHORT>(value + 4099);
            pad.SetAxis(0, value);
            pad.SetButton(3, value > 0);
            benchmark::DoNotOptimize(stick.GetState(bytes, analog));
        }
    }
    stick.Release();
    di.Release();
    if (window) DestroyWindow(window);
    UnregisterClassW(u"InputFrameBench", nullptr);
    Platform::SetVirtualPadsOnly(false);
}
BENCHMARK(BM_DirectInputStickRead)->Unit(benchmark::kMicrosecond);

}  // namespace
