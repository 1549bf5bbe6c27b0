// Stand-ins for what the main window calls of code built beside it and not yet in this tree: the
// application state word, the shutdown, the global device object's mode switch, the input state's
// window input, the movie hooks, the settings window and the cursor table. Delete each one when
// its owner's definition arrives (the link then names it twice).
#include "Common/Initial/AppCursor.h"
#include "Common/Initial/Shutdown.h"
#include "Common/SystemOption/SettingDialog.h"
#include "Common/Tasks/MoviePlayback.h"
#include "Common/main/GameMain.h"
#include "Common/main/GlobalObjects.h"
#include "Lib/dx/InputPlus.h"
#include "Platform/win/WinInput.h"

DWORD AppStateFlags = 0;

CGraphics g_Graphics;

void ShutdownApplication(HWND) {}

CInputPlus::CInputPlus() : m_IdleClock(0) {}

void CInputPlus::PressKey(DWORD) {}

void CInputPlus::PressMouseButton(UINT) {
    m_IdleTime = 0;
}

void CInputPlus::SetMousePosition(DWORD packed) {
    m_MouseX = static_cast<SHORT>(LOWORD(packed));
    m_MouseY = static_cast<SHORT>(HIWORD(packed));
}

void CInputPlus::UpdateIdleTime() {}

void SuspendMovie() {}
void RestoreMovie() {}
void PauseMovie() {}
void ResumeMovie() {}

bool IsSettingDialogOpen() {
    return false;
}

HWND GetSettingDialogWindow() {
    return nullptr;
}

HCURSOR GetAppCursor(DWORD) {
    return LoadCursorW(nullptr, IDC_ARROW);
}
