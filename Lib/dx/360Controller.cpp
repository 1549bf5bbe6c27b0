/*
 * Reads an XInput pad from two threads and merges the results. The poll thread converts the pad's
 * state again and again and ORs the button bits into a word kept under the lock. Once a frame
 * Update takes and clears that word, adds the pad's state of that moment and derives edges and
 * repeats, which Apply360ControllerToInput then passes on as action masks. The pad calls go
 * through function pointers that LoadUxi sets; while these are null, the wrappers report success
 * and a pad at rest.
 */
#include "Lib/dx/360Controller.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Lib/app/CRC.h"
#include "Lib/app/ExitStop.h"
#include "Lib/app/Log.h"
#include "Lib/dx/InputPlus.h"
#include "Platform/win/ThreadDescription.h"
#include "Platform/win/ThreadMessage.h"
#include "Platform/win/WinFile.h"

namespace {

using GetStateFunc = DWORD (*)(DWORD, XINPUT_STATE*);
using SetStateFunc = DWORD (*)(DWORD, XINPUT_VIBRATION*);
GetStateFunc g_GetState = nullptr;
SetStateFunc g_SetState = nullptr;

// Shifted left by the analog index 0..7 of a stick side: index 3, left stick down, gives 0x40000
// << 3 = 0x200000.
constexpr DWORD ANALOG_BUTTON_FIRST = 0x40000;
constexpr DWORD LEFT_TRIGGER_BIT = 0x10000;
constexpr DWORD RIGHT_TRIGGER_BIT = 0x20000;

// Unsigned arithmetic: the negative side of -32768 is 32768.
BYTE InrAnalogByte(DWORD value, SHORT deadZone) {
    const DWORD zone = static_cast<DWORD>(deadZone);
    if (value < zone) return 0;
    // Scales the way from the dead zone to full deflection onto 0..255. With the default zone of
    // 6553, a value of 15291 gives 8738 * 255 / 26214 = 85, the lowest byte above the threshold of
    // 84. The cap matters for 32768: with a zone of 32766 it would give 2 * 255 / 1 = 510, which
    // doesn't fit a byte.
    return static_cast<BYTE>(std::min<DWORD>(255, (value - zone) * 255 / (32767 - zone)));
}

DWORD InrNegative(SHORT value) {
    return value < 0 ? static_cast<DWORD>(-static_cast<int>(value)) : 0;
}

DWORD InrPositive(SHORT value) {
    return value > 0 ? static_cast<DWORD>(value) : 0;
}

}  // namespace

HRESULT LoadUxi(const WCHAR*) {
    if (!Platform::LoadXInput()) {
        Log(SRC_LOC, LOG_REPORT, u"XInput : no pad support, XInput pads are off");
        return S_OK;
    }
    g_GetState = &UXInputGetState;
    g_SetState = &UXInputSetState;
    return S_OK;
}

DWORD UxiGetState(DWORD userIndex, XINPUT_STATE* state) {
    if (!state) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return ERROR_BAD_ARGUMENTS;
    }
    // Success here doesn't prove that a pad is there, which is why the poll loop tests g_GetState
    // itself.
    if (!g_GetState) {
        std::memset(state, 0, sizeof(*state));
        return ERROR_SUCCESS;
    }
    return g_GetState(userIndex, state);
}

DWORD UxiSetState(DWORD userIndex, XINPUT_VIBRATION* vibration) {
    return g_SetState ? g_SetState(userIndex, vibration) : ERROR_SUCCESS;
}

C360Controller::C360Controller() {
    InitializeCriticalSection(&m_Lock);
    std::fill(std::begin(m_DeadZone), std::end(m_DeadZone), XINPUT_DEAD_ZONE_DEFAULT);
}

C360Controller::~C360Controller() {
    // The thread must be gone before the lock is deleted, since every polling pass enters it.
    StopThread();
    DeleteCriticalSection(&m_Lock);
}

HRESULT C360Controller::StartThread() {
    if (m_Thread) return S_OK;
    m_StartResult = S_OK;
    m_StartEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Manual reset: once set, it stays set, so any further wait in the loop returns at once until
    // the quit message is read.
    m_StopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_StartEvent || !m_StopEvent) {
        // The error is read before the handles are closed, as closing may change it.
        const HRESULT hr = LogHr(HResultFromLastError(), SRC_LOC, LOG_ERROR, u"error");
        InrCloseStart();
        return hr;
    }
    DWORD threadId = 0;
    m_Thread = CreateThread(nullptr, 0, &C360Controller::InrThreadProc, this, 0, &threadId);
    if (!m_Thread) {
        Log(SRC_LOC, LOG_ERROR, u"errno=%u", GetLastError());
        InrCloseStart();
        return E_FAIL;
    }
    m_ThreadId = threadId;
    if (WaitForSingleObject(m_StartEvent, INFINITE) != WAIT_OBJECT_0) {
        const HRESULT hr = LogHr(HResultFromLastError(), SRC_LOC, LOG_ERROR, u"error");
        StopThread();
        return hr;
    }
    if (m_StartResult != S_OK) {
        const HRESULT hr = m_StartResult;
        StopThread();  // it ends by itself
        return hr;
    }
    ListThreadForExit(this, [](void* pads) { static_cast<C360Controller*>(pads)->StopThread(); });
    return S_OK;
}

void C360Controller::StopThread() {
    if (m_Thread) {
        UnlistThreadForExit(this);
        // The quit message ends the loop; the event only cuts its wait short. With the message
        // posted first, a loop woken by the event already finds it. The poll thread itself must
        // not call this, as it would wait for its own end.
        PostThreadMessageW(m_ThreadId, WM_QUIT, 0, 0);
        SetEvent(m_StopEvent);
        WaitForSingleObject(m_Thread, INFINITE);
        CloseHandle(m_Thread);
    }
    m_Thread = nullptr;
    m_ThreadId = 0xFFFFFFFFu;
    InrCloseStart();
}

void C360Controller::InrCloseStart() {
    if (m_StartEvent) CloseHandle(m_StartEvent);
    if (m_StopEvent) CloseHandle(m_StopEvent);
    m_StartEvent = nullptr;
    m_StopEvent = nullptr;
}

DWORD C360Controller::InrThreadProc(void* parameter) {
    static_cast<C360Controller*>(parameter)->InrThreadMain();
    return 0;
}

void C360Controller::InrThreadMain() {
    const DWORD self = GetCurrentThreadId();
    SetThreadDescription(GetCurrentThread(), u"xinput-poll");
    Log(SRC_LOC, LOG_REPORT, u"ワーカースレッドを開始します : ThreadID=0x%x", self);
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // creates this thread's queue
    const HRESULT started = OnThreadStart();
    if (started != S_OK) LogHr(started, SRC_LOC, LOG_ERROR, u"error");
    m_StartResult = started;
    // Set only when the message queue exists and m_StartResult is written: from here on
    // StartThread reads the result, and StopThread may post to the queue.
    SetEvent(m_StartEvent);
    // A failed start skips the loop but still reaches OnThreadEnd.
    bool quit = started != S_OK;
    while (!quit) {
        // The queue is emptied before each poll. Messages without a window, other than WM_QUIT,
        // are dropped.
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
            } else if (msg.hwnd) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            continue;
        }
        // Held through the conversion, which reads the dead zones, and through the OR, so that
        // Update's take-and-clear can't fall between the OR's read and write.
        EnterCriticalSection(&m_Lock);
        XINPUT_STATE state;
        // No library or no pad: nothing can be pressed until one is plugged in.
        const bool padThere = g_GetState && UxiGetState(m_UserIndex, &state) == ERROR_SUCCESS;
        if (!padThere) std::memset(&state, 0, sizeof state);
        // Locals, so that m_Converted and m_Analog stay with the thread that calls Update and need
        // no lock.
        SHORT converted[6];
        BYTE analog[XINPUT_ANALOGS];
        m_PolledButtons |= InrConvert(state, converted, analog);
        LeaveCriticalSection(&m_Lock);
        WaitForSingleObject(m_StopEvent, padThere ? XINPUT_POLL_MS : XINPUT_IDLE_POLL_MS);
    }
    OnThreadEnd();
    Log(SRC_LOC, LOG_REPORT, u"ワーカースレッドを終了します : ThreadID=0x%x", self);
}

DWORD C360Controller::InrConvert(const XINPUT_STATE& state, SHORT* converted, BYTE* analog) {
    const XINPUT_GAMEPAD& pad = state.Gamepad;
    converted[0] = pad.sThumbLX;
    converted[1] = pad.sThumbLY;
    converted[2] = pad.sThumbRX;
    converted[3] = pad.sThumbRY;
    // Spreads 0..255 over 0..32767 so that triggers pass through the same dead-zone scaling as
    // sticks. A trigger at 119 becomes 15291, which with the default zone gives 85, just enough to
    // set its bit.
    converted[4] = static_cast<SHORT>(pad.bLeftTrigger * 32767 / 255);
    converted[5] = static_cast<SHORT>(pad.bRightTrigger * 32767 / 255);
    // Must follow the order of EXInputAnalog, because the index also picks the dead zone and the
    // button bit. Positive y is up.
    const DWORD sides[XINPUT_ANALOGS] = {
        InrNegative(converted[0]), InrPositive(converted[0]), InrPositive(converted[1]),
        InrNegative(converted[1]), InrNegative(converted[2]), InrPositive(converted[2]),
        InrPositive(converted[3]), InrNegative(converted[3]), InrPositive(converted[4]),
        InrPositive(converted[5]),
    };
    for (DWORD i = 0; i < XINPUT_ANALOGS; ++i)
        analog[i] = InrAnalogByte(sides[i], m_DeadZone[i]);
    DWORD word = pad.wButtons;
    if (analog[XINPUT_LEFT_TRIGGER] > XINPUT_ANALOG_THRESHOLD) word |= LEFT_TRIGGER_BIT;
    if (analog[XINPUT_RIGHT_TRIGGER] > XINPUT_ANALOG_THRESHOLD) word |= RIGHT_TRIGGER_BIT;
    for (DWORD i = 0; i < XINPUT_LEFT_TRIGGER; ++i) {
        if (analog[i] > XINPUT_ANALOG_THRESHOLD) word |= ANALOG_BUTTON_FIRST << i;
    }
    return word;
}

void C360Controller::Update(DWORD elapsedMs, bool justActivated) {
    const DWORD previous = m_Buttons;
    XINPUT_STATE state;
    if (UxiGetState(m_UserIndex, &state) != ERROR_SUCCESS) std::memset(&state, 0, sizeof state);
    EnterCriticalSection(&m_Lock);
    // Taken and cleared in one locked step, so a press seen later goes to the next update. A tap
    // that falls between two frames is held and pressed in this update and released in the next.
    m_Buttons = m_PolledButtons;
    m_PolledButtons = 0;
    LeaveCriticalSection(&m_Lock);
    // Keeps the 16-bit timers from wrapping: a timer left below its threshold is at most 32766,
    // and 32766 + 10000 = 42766 still fits.
    const DWORD elapsed = std::min(elapsedMs, XINPUT_MAX_ELAPSED);
    if (justActivated) m_Buttons = 0;
    m_Buttons |= InrConvert(state, m_Converted, m_Analog);
    m_Pressed = m_Buttons & ~previous;
    m_Released = previous & ~m_Buttons;
    m_PressedOrRepeat = m_Pressed;
    for (DWORD code = 0; code < XINPUT_KEY_CODES; ++code) {
        const DWORD bit = GetButtonBit(code);
        if ((previous & bit) && (m_Buttons & bit)) {
            m_RepeatTimer[code] = static_cast<WORD>(m_RepeatTimer[code] + elapsed);
            // With the default delays and 16 ms frames, the first repeat comes after 25 held
            // updates (400 ms), the next ones every 13 (208 ms), since the timer restarts from 0
            // and drops the excess. A delay of 0 repeats on every held update.
            const WORD threshold = (m_Repeating & bit) ? m_RepeatDelay : m_FirstRepeatDelay;
            if (m_RepeatTimer[code] >= threshold) {
                m_PressedOrRepeat |= bit;
                m_Repeating |= bit;
                m_RepeatTimer[code] = 0;
            }
        } else {
            m_Repeating &= ~bit;
            m_RepeatTimer[code] = 0;
        }
    }
}

void C360Controller::ResetState() {
    // A button still down counts as newly pressed in the next Update. The bits gathered by the
    // poll thread are not cleared here.
    m_Buttons = m_Pressed = m_Released = m_PressedOrRepeat = 0;
    std::memset(m_Converted, 0, sizeof m_Converted);
    std::memset(m_Analog, 0, sizeof m_Analog);
    std::memset(m_RepeatTimer, 0, sizeof m_RepeatTimer);
    m_Repeating = 0;
}

HRESULT C360Controller::SetRepeatDelays(DWORD first, DWORD next) {
    // Keeps results within 0..32767, which Update's timers rely on. 40000 has bit 15 set and
    // becomes 0; 70000 loses its upper bits and becomes 4464.
    const auto delay = [](DWORD value) { return static_cast<WORD>((value & 0x8000) ? 0 : value & 0xFFFF); };
    m_FirstRepeatDelay = delay(first);
    m_RepeatDelay = delay(next);
    return S_OK;
}

HRESULT C360Controller::SetDeadZone(DWORD index, LONG value) {
    if (index >= XINPUT_ANALOGS) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    EnterCriticalSection(&m_Lock);
    // The upper limit keeps the divisor 32767 - zone in InrAnalogByte at 1 or more.
    m_DeadZone[index] = static_cast<SHORT>(std::clamp<LONG>(value, 1, 32766));
    LeaveCriticalSection(&m_Lock);
    return S_OK;
}

DWORD C360Controller::GetButtonBit(DWORD code) {
    // Codes skip the bits 0x400 and 0x800, so these never repeat. Code 12 gives 0x1000 << 2 =
    // 0x4000, and code 17 gives 0x10000 << 3 = 0x80000, left stick right.
    if (code < 10) return 1u << code;
    if (code < 14) return 0x1000u << (code - 10);
    if (code < XINPUT_KEY_CODES) return LEFT_TRIGGER_BIT << (code - 14);
    return 0;
}

DWORD C360Controller::GetPolledButtons() {
    EnterCriticalSection(&m_Lock);
    // Looks without clearing; only Update takes the bits.
    const DWORD polled = m_PolledButtons;
    LeaveCriticalSection(&m_Lock);
    return polled;
}

HRESULT C360KeyMap::Add(ULONGLONG mask, DWORD buttonBit) {
    try {
        m_Map.emplace(mask, buttonBit);
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : out of memory");
    }
    return S_OK;
}

void Apply360ControllerToInput(CInputPlus* input, C360Controller* controller, C360KeyMap* keyMap) {
    if (!input || !controller || !keyMap) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return;
    }
    const auto pick = [](DWORD word, DWORD bit, ULONGLONG mask) { return (word & bit) ? mask : 0; };
    for (const auto& [mask, bit] : keyMap->GetMap()) {
        // Uses the words of the last Update, so that has to run first in a frame. A pair whose bit
        // is in none of the words still makes the call, with four zero masks.
        input->InjectActions(
            pick(controller->GetButtons(), bit, mask), pick(controller->GetPressed(), bit, mask),
            pick(controller->GetPressedOrRepeat(), bit, mask), pick(controller->GetReleased(), bit, mask));
    }
}
