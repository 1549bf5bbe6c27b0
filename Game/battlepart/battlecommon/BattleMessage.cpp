/*
 * Finds the battle's message window afresh in its sub-task slot on each call and passes show, hide
 * and clear on to AdvWindow, while the shared g_BattleMessage holds the text state.
 */
#include "Game/battlepart/battlecommon/BattleMessage.h"

#include "Common/WindowControl/AdvWindow.h"
#include "Game/battlepart/BattleTask.h"

SBattleMessage g_BattleMessage;

namespace {

CTaskInfo* InrWindow() {
    return GetBattleSubTask(BATTLE_SUBTASK_MESSAGE_WINDOW);
}

}  // namespace

HRESULT ShowBattleMessageWindow(bool animate) {
    CTaskInfo* window = InrWindow();
    return window ? AdvWindow::ShowWindow(window, animate) : S_OK;
}

HRESULT HideBattleMessageWindow(bool animate) {
    CTaskInfo* window = InrWindow();
    return window ? AdvWindow::HideWindow(window, animate) : S_OK;
}

HRESULT ClearBattleMessageWindow() {
    HRESULT hr = S_OK;
    if (CTaskInfo* window = InrWindow()) {
        hr = AdvWindow::ClearText(window);
        if (SUCCEEDED(hr)) hr = AdvWindow::SetFace(window, 0, false);
    }
    // Runs even without a window or after a failed call above; charaEffect also survives.
    g_BattleMessage.pack.Reset();
    return hr;
}
