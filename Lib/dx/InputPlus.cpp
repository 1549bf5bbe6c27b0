#include "Lib/dx/InputPlus.h"

#include <algorithm>
#include <cstring>

#include "Lib/app/Log.h"
#include "Platform/win/VirtualKey.h"
#include "Platform/win/WinMessage.h"
#include "Platform/win/WinTime.h"

CInputPlus::CInputPlus() : m_IdleClock(timeGetTime()) {}

bool CInputPlus::SetClientSize(INT width, INT height) {
    m_ClientWidth = width;
    m_ClientHeight = height;
    return width >= 0 && height >= 0;
}

bool CInputPlus::SetJoystick(DWORD slot, IJoyStick* pad) {
    if (slot >= INPUT_PAD_SLOTS || !pad) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    m_Pads[slot] = pad;
    return true;
}

void CInputPlus::ClearBindings() {}

void CInputPlus::SetRepeatDelays(DWORD first, DWORD next) {
    m_FirstRepeatDelay = first;
    m_RepeatDelay = next;
}

void CInputPlus::PressKey(DWORD virtualKey) {
    if (virtualKey < 256) m_KeyInjected[virtualKey] |= 0x80;
}

void CInputPlus::PressMouseButton(UINT message) {
    if (message == WM_LBUTTONDOWN) PressKey(VK_LBUTTON);
    if (message == WM_RBUTTONDOWN) PressKey(VK_RBUTTON);
    if (message == WM_MBUTTONDOWN) PressKey(VK_MBUTTON);
    m_IdleTime = 0;
}

void CInputPlus::SetMousePosition(DWORD packed) {
    const INT x = static_cast<SHORT>(packed & 0xFFFF);
    const INT y = static_cast<SHORT>(packed >> 16);
    if (x != m_MouseX || y != m_MouseY) m_IdleTime = 0;
    m_MouseX = x;
    m_MouseY = y;
}

void CInputPlus::UpdateIdleTime() {
    const DWORD now = timeGetTime();
    const DWORD step = std::min(now - m_IdleClock, INPUT_IDLE_MAX);
    m_IdleClock = now;
    m_IdleTime = std::min(m_IdleTime + step, INPUT_IDLE_MAX);
}

void CInputPlus::Update(bool, bool, DWORD, bool, bool) {
    std::memset(m_KeyInjected, 0, sizeof m_KeyInjected);
}

void CInputPlus::ClearPressed() {
    m_Pressed = 0;
}
