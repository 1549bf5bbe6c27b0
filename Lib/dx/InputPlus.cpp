/*
 * Turns keyboard, mouse and pad states into action masks once a frame. Update keeps the previous
 * down bytes, reads the new ones, merges injected keys, derives press and release edges and
 * auto-repeat, and then folds the bindings into the held, pressed, repeated and released masks.
 * Window messages arrive between frames through PressKey, PressMouseButton and SetMousePosition
 * and take effect in the next Update. Actions added with InjectActions have to come after Update,
 * which rebuilds the masks from zero.
 */
#include "Lib/dx/InputPlus.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "Lib/app/Log.h"
#include "Lib/dx/DirectInput.h"
#include "Platform/input/Keyboard.h"
#include "Platform/win/VirtualKey.h"
#include "Platform/win/WinMessage.h"
#include "Platform/win/WinTime.h"

namespace {

// Limits what one long frame can take off a repeat timer and keeps the step well inside an int.
constexpr DWORD MAX_REPEAT_STEP = 1000;
constexpr BYTE MOUSE_KEYS[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2};

SHORT InrTimer(DWORD delay) {
    // The timers are 16-bit and signed: a delay of 40000 would turn negative and repeat at once,
    // so it becomes 32767.
    return static_cast<SHORT>(std::min<DWORD>(delay, 0x7FFF));
}

// Bit 0x80 only: pressed = down and not before, released = before and not down; eight bytes a
// step (the arrays' sizes are multiples of eight).
void InrEdges(const BYTE* down, const BYTE* previous, BYTE* pressed, BYTE* released, size_t count) {
    constexpr ULONGLONG STATE_BITS = 0x8080808080808080ull;
    for (size_t i = 0; i < count; i += 8) {
        ULONGLONG now, before;
        std::memcpy(&now, down + i, 8);
        std::memcpy(&before, previous + i, 8);
        // For one byte, 0x80 now and 0 before gives a rising 0x80; 0x80 in both gives nothing. The
        // mask drops the other seven bits of each byte.
        const ULONGLONG rising = now & ~before & STATE_BITS;
        const ULONGLONG falling = before & ~now & STATE_BITS;
        std::memcpy(pressed + i, &rising, 8);
        std::memcpy(released + i, &falling, 8);
    }
}

// A key down in this and the last frame counts its timer down by the frame time and repeats
// when it runs out; any other key waits for the first delay again. A step's remainder is lost.
void InrRepeat(const BYTE* down, const BYTE* previous, const BYTE* pressed, BYTE* pressedOrRepeat,
               SHORT* timers, size_t count, DWORD elapsed, DWORD firstDelay, DWORD repeatDelay) {
    const int step = static_cast<int>(std::min(elapsed, MAX_REPEAT_STEP));
    for (size_t i = 0; i < count; ++i) {
        pressedOrRepeat[i] = pressed[i];
        // With delays of 500 and 100 ms and 16 ms frames, the first repeat comes on the 32nd held
        // frame (500 - 512 = -12). The timer then restarts at the full 100, so the next comes 7
        // frames later.
        if (down[i] & previous[i] & 0x80) {
            const int left = timers[i] - step;
            if (left <= 0) {
                timers[i] = InrTimer(repeatDelay);
                pressedOrRepeat[i] = 0x80;
            } else {
                timers[i] = static_cast<SHORT>(left);
            }
        } else {
            timers[i] = InrTimer(firstDelay);
        }
    }
}

}  // namespace

void CInput::SetMousePosition(DWORD packed) {
    // The halves are signed, so positions left of or above the window stay negative: 0xFFFF0005 is
    // x 5, y -1.
    m_MouseX = static_cast<SHORT>(packed & 0xFFFF);
    m_MouseY = static_cast<SHORT>(packed >> 16);
}

CInputPlus::CInputPlus() : m_IdleClock(timeGetTime()) {}

bool CInputPlus::SetClientSize(INT width, INT height) {
    // With a zero or negative size every position counts as outside, and Update then holds the
    // mouse keys up.
    m_ClientWidth = width;
    m_ClientHeight = height;
    return width >= 0 && height >= 0;
}

bool CInputPlus::SetJoystick(DWORD slot, IJoyStick* pad) {
    if (slot >= INPUT_PAD_SLOTS || !pad) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // Only the pointer is kept, so the pad has to stay valid for as long as Update reads pads.
    m_Pads[slot] = pad;
    return true;
}

bool CInputPlus::AddBinding(ULONGLONG mask, const SInputKey* key) {
    if (!key || key->device >= INPUT_DEVICE_LIMIT) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    try {
        m_Bindings.emplace(mask, *key);
    } catch (const std::bad_alloc&) {
        Log(SRC_LOC, LOG_ERROR, u"error : out of memory");
        return false;
    }
    return true;
}

bool CInputPlus::AddBindingKey(ULONGLONG mask, BYTE device, BYTE code) {
    const SInputKey key{device, code};
    return AddBinding(mask, &key);
}

void CInputPlus::ClearBindings() {
    m_Bindings.clear();
}

void CInputPlus::SetRepeatDelays(DWORD first, DWORD next) {
    m_FirstRepeatDelay = first;
    m_RepeatDelay = next;
}

void CInputPlus::PressKey(DWORD virtualKey) {
    // Kept until the next Update, which uses it for one frame and clears it.
    if (virtualKey < 256) m_KeyInjected[virtualKey] |= 0x80;
}

void CInputPlus::PressMouseButton(UINT message) {
    if (message == WM_LBUTTONDOWN) PressKey(VK_LBUTTON);
    if (message == WM_RBUTTONDOWN) PressKey(VK_RBUTTON);
    if (message == WM_MBUTTONDOWN) PressKey(VK_MBUTTON);
    m_IdleTime = 0;
}

void CInputPlus::SetMousePosition(DWORD packed) {
    const INT oldX = m_MouseX, oldY = m_MouseY;
    CInput::SetMousePosition(packed);
    // A drag that leaves the window stays at its edge.
    if (m_Held & INPUT_CLICKS) {
        m_MouseX = std::max(0, std::min(m_MouseX, m_ClientWidth - 1));
        m_MouseY = std::max(0, std::min(m_MouseY, m_ClientHeight - 1));
    }
    if (m_MouseX != oldX || m_MouseY != oldY) m_IdleTime = 0;
}

void CInputPlus::UpdateIdleTime() {
    const DWORD now = timeGetTime();
    // The unsigned difference stays right when the millisecond clock wraps to 0 after about 49.7
    // days.
    const DWORD step = std::min(now - m_IdleClock, INPUT_IDLE_MAX);
    m_IdleClock = now;
    m_IdleTime = std::min(m_IdleTime + step, INPUT_IDLE_MAX);
}

void CInputPlus::Update(bool readDevices, bool justActivated, DWORD elapsedMs, bool readPads,
                        bool ignoreSliders) {
    BYTE previous[256];
    std::memcpy(previous, m_KeyDown, sizeof previous);
    // Unread keys count as up, so a key that was held gets its release edge in this frame.
    if (!readDevices || !GetKeyboardState(m_KeyDown)) std::memset(m_KeyDown, 0, sizeof m_KeyDown);
    // A key pressed and released between two frames is down for this one.
    BYTE taps[256];
    if (Platform::TakeKeyTaps(taps) && readDevices) {
        for (int i = 0; i < 256; ++i)
            m_KeyDown[i] |= taps[i];
    }
    // Lock keys report their toggle, not the finger: down while the lock is on, so switching it on
    // is a press and switching it off a release.
    for (const BYTE lock : {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL})
        m_KeyDown[lock] = (GetKeyState(lock) & 1) ? 0x80 : 0;
    for (int i = 0; i < 256; ++i)
        m_KeyDown[i] |= m_KeyInjected[i] & 0x80;
    std::memset(m_KeyInjected, 0, sizeof m_KeyInjected);
    const bool outside =
        m_MouseX < 0 || m_MouseX >= m_ClientWidth || m_MouseY < 0 || m_MouseY >= m_ClientHeight;
    // Done before the edges are taken, so a button held while the cursor leaves counts as
    // released.
    if (outside) {
        for (const BYTE key : MOUSE_KEYS)
            m_KeyDown[key] = 0;
    }
    for (BYTE& key : m_KeyDown)
        key &= 0x80;
    InrEdges(m_KeyDown, previous, m_KeyPressed, m_KeyReleased, 256);
    // The click that activated the window is not a press.
    if (justActivated) {
        // Only the press is dropped; the button still counts as held and its release is reported
        // later. This has to precede InrRepeat, which copies the pressed bytes.
        for (const BYTE key : MOUSE_KEYS)
            m_KeyPressed[key] = 0;
    }
    InrRepeat(m_KeyDown, previous, m_KeyPressed, m_KeyPressedOrRepeat, m_KeyRepeatTimer, 256, elapsedMs,
              m_FirstRepeatDelay, m_RepeatDelay);

    if (readPads) {
        InrReadPads(readDevices, elapsedMs, ignoreSliders);
    } else {
        // Clears the edges too, so no releases are reported; a button still down at the next read
        // counts as a new press.
        std::memset(m_PadState, 0, sizeof m_PadState);
    }
    InrMapActions();
}

void CInputPlus::InrReadPads(bool readDevices, DWORD elapsed, bool ignoreSliders) {
    for (DWORD slot = 0; slot < INPUT_PAD_SLOTS; ++slot) {
        if (!m_Pads[slot]) continue;
        SPadSlot& pad = m_PadState[slot];
        BYTE previous[INPUT_PAD_BYTES];
        std::memcpy(previous, pad.down, sizeof previous);
        // A pad that cannot be read counts as released for the frame.
        if (!readDevices || !m_Pads[slot]->GetState(pad.down, pad.analog)) {
            std::memset(pad.down, 0, sizeof pad.down);
            std::memset(pad.analog, 0, sizeof pad.analog);
        }
        // Cleared before the edges are taken, so an ignored slider cannot produce a press.
        if (ignoreSliders) {
            for (DWORD i = INPUT_PAD_SLIDER_FIRST; i <= INPUT_PAD_SLIDER_LAST; ++i)
                pad.down[i] = pad.analog[i] = 0;
        }
        InrEdges(pad.down, previous, pad.pressed, pad.released, INPUT_PAD_BYTES);
        InrRepeat(pad.down, previous, pad.pressed, pad.pressedOrRepeat, m_PadRepeatTimer[slot],
                  INPUT_PAD_BYTES, elapsed, m_FirstRepeatDelay, m_RepeatDelay);
    }
}

void CInputPlus::InrMapActions() {
    m_Held = m_Pressed = m_PressedOrRepeat = m_Released = 0;
    std::memset(m_ActionAnalog, 0, sizeof m_ActionAnalog);
    // Keys bound to one action are merged with OR: letting go of one while another is down sets
    // both Released and Held.
    for (const auto& [mask, key] : m_Bindings) {
        const BYTE *down, *pressed, *pressedOrRepeat, *released;
        if (key.device == INPUT_DEVICE_KEYBOARD) {
            down = m_KeyDown;
            pressed = m_KeyPressed;
            pressedOrRepeat = m_KeyPressedOrRepeat;
            released = m_KeyReleased;
        } else if (key.device <= INPUT_DEVICE_PAD_LAST && key.code < INPUT_PAD_BYTES) {
            const SPadSlot& pad = m_PadState[key.device - INPUT_DEVICE_PAD_FIRST];
            down = pad.down;
            pressed = pad.pressed;
            pressedOrRepeat = pad.pressedOrRepeat;
            released = pad.released;
            // Each round handles the lowest set bit and clears it: mask 0x28 updates levels 3 and
            // 5. The largest value among the bound pad inputs wins.
            for (ULONGLONG bits = mask; bits != 0; bits &= bits - 1) {
                BYTE& level = m_ActionAnalog[std::countr_zero(bits)];
                level = std::max(level, pad.analog[key.code]);
            }
        } else {
            continue;
        }
        if (down[key.code] & 0x80) m_Held |= mask;
        if (pressed[key.code] & 0x80) m_Pressed |= mask;
        if (pressedOrRepeat[key.code] & 0x80) m_PressedOrRepeat |= mask;
        if (released[key.code] & 0x80) m_Released |= mask;
    }
}

// Held and released masks stay, so a key that is still down gives no new press, though it can
// still repeat in a later Update.
void CInputPlus::ClearPressed() {
    std::memset(m_KeyPressed, 0, sizeof m_KeyPressed);
    std::memset(m_KeyPressedOrRepeat, 0, sizeof m_KeyPressedOrRepeat);
    m_Pressed = 0;
    m_PressedOrRepeat = 0;
}

void CInputPlus::InjectActions(ULONGLONG held, ULONGLONG pressed, ULONGLONG pressedOrRepeat,
                               ULONGLONG released) {
    m_Held |= held;
    m_Pressed |= pressed;
    m_PressedOrRepeat |= pressedOrRepeat;
    m_Released |= released;
}

BYTE CInputPlus::GetAnalog(ULONGLONG mask) const {
    // Only the lowest bit of a combined mask counts: 0x60 reads level 5. Zero is answered apart
    // because it has no set bit, and the count would be 64.
    return mask == 0 ? 0 : m_ActionAnalog[std::countr_zero(mask)];
}
