// A real window of the platform layer that records every message its procedure receives, for
// tests that drive windows headless (injected events, WindowTestHooks.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/win/Accelerator.h"
#include "Platform/win/WinWindow.h"

namespace TestSupport {

struct SRecordedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The program's windowed style: caption, system menu, minimise and maximise boxes.
constexpr DWORD WINDOWED_STYLE = 0x02CB0000;

class CRecordingWindow {
public:
    // A class of its own and a hidden window of the style whose client area is clientWidth x
    // clientHeight with its window rectangle's corner at (x, y).
    explicit CRecordingWindow(DWORD style = WINDOWED_STYLE, int clientWidth = 800, int clientHeight = 600,
                              int x = 40, int y = 30);
    ~CRecordingWindow();
    CRecordingWindow(const CRecordingWindow&) = delete;
    CRecordingWindow& operator=(const CRecordingWindow&) = delete;

    HWND Handle() const { return m_window; }
    const std::vector<SRecordedMessage>& Messages() const { return m_messages; }
    // The numbers of the recorded messages that are in the list, in order.
    std::vector<UINT> Received(const std::vector<UINT>& only) const;
    void Clear() { m_messages.clear(); }
    // The procedure answers the message with the handler's result; nullopt leaves it to
    // DefWindowProcW. One handler per message.
    void Answer(UINT message, std::function<std::optional<LRESULT>(WPARAM, LPARAM)> handler);

    // Takes and dispatches every waiting message as the program's loop does (accelerators first
    // when a table is given); answers how many were taken.
    int Pump(HACCEL accelerators = nullptr);

private:
    static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::u16string m_className;
    HWND m_window = nullptr;
    std::vector<SRecordedMessage> m_messages;
    std::vector<std::pair<UINT, std::function<std::optional<LRESULT>(WPARAM, LPARAM)>>> m_answers;
};

}  // namespace TestSupport
