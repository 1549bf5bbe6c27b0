#include "tests/Common/NeighbourStandIns.h"

#include "Common/Initial/AppCursor.h"
#include "Common/SystemOption/SettingDialog.h"
#include "Common/SystemTask/MovieTask.h"
#include "Common/main/GameMain.h"
#include "Common/main/GlobalObjects.h"
#include "Common/main/Shutdown.h"
#include "Lib/dx/InputPlus.h"
#include "Platform/win/WinInput.h"

namespace TestSupport {

SNeighbourCalls& NeighbourCalls() {
    static SNeighbourCalls calls;
    return calls;
}

void ResetNeighbourCalls() {
    NeighbourCalls() = SNeighbourCalls{};
}

}  // namespace TestSupport

using TestSupport::NeighbourCalls;

DWORD AppStateFlags = 0;

CGraphics g_Graphics;

void ShutdownApplication(HWND window) {
    NeighbourCalls().shutdowns.push_back(window);
}

HRESULT CGraphics::ChangeScreenMode(DWORD mode, bool) {
    NeighbourCalls().screenModes.push_back(mode);
    if (SUCCEEDED(NeighbourCalls().screenModeResult)) m_ScreenMode = mode;
    return NeighbourCalls().screenModeResult;
}

void CGraphics::SetWindowedPosition(INT x, INT y) {
    NeighbourCalls().windowedPositions.push_back(POINT{x, y});
}

void CInputPlus::PressKey(DWORD virtualKey) {
    NeighbourCalls().keys.push_back(virtualKey);
}

void CInputPlus::PressMouseButton(UINT message) {
    NeighbourCalls().buttons.push_back(message);
    m_IdleTime = 0;
}

void CInputPlus::UpdateIdleTime() {
    ++NeighbourCalls().idleUpdates;
}

void SuspendMovie() {
    NeighbourCalls().movie.push_back("Suspend");
}

void RestoreMovie() {
    NeighbourCalls().movie.push_back("Restore");
}

void PauseMovie() {
    NeighbourCalls().movie.push_back("Pause");
}

void ResumeMovie() {
    NeighbourCalls().movie.push_back("Resume");
}

bool IsSettingDialogOpen() {
    return NeighbourCalls().settingWindow != nullptr;
}

HWND GetSettingDialogWindow() {
    return NeighbourCalls().settingWindow;
}

HCURSOR GetAppCursor(DWORD) {
    return LoadCursorW(nullptr, IDC_ARROW);
}
