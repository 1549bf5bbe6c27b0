/*
 * Registers a window class, creates a hidden window of it and logs the messages that reach its
 * procedure. The object's address travels through the creation parameter into the window's user
 * data, where the static procedure finds it again. Handlers set with Answer are consulted after
 * logging, and DefWindowProcW takes what they leave.
 */
#include "tests/support/WindowKit.h"

#include <algorithm>
#include <atomic>

#include "Platform/win/Format.h"
#include "Platform/win/WindowPos.h"

namespace TestSupport {

namespace {
std::atomic<int> g_classNumber{0};
}

CRecordingWindow::CRecordingWindow(DWORD style, int clientWidth, int clientHeight, int x, int y) {
    // A fresh number for each window keeps class names distinct, as registering a name twice in
    // one process fails.
    m_className = Platform::Format(u"RecordingWindow%d", ++g_classNumber);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &CRecordingWindow::Proc;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = m_className.c_str();
    if (!RegisterClassExW(&windowClass)) return;
    RECT outer{0, 0, clientWidth, clientHeight};
    // The rectangle grows outwards from the client area, so left and top may turn negative; the
    // size is therefore taken as a difference, such as 808 - (-8) = 816.
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    m_window =
        CreateWindowExW(0, m_className.c_str(), u"Recording", style & ~WS_VISIBLE, x, y,
                        outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr, nullptr, this);
}

CRecordingWindow::~CRecordingWindow() {
    // The test may have destroyed the window already. A class can be unregistered only when no
    // window of it is left.
    if (m_window && IsWindow(m_window)) DestroyWindow(m_window);
    UnregisterClassW(m_className.c_str(), nullptr);
}

std::vector<UINT> CRecordingWindow::Received(const std::vector<UINT>& only) const {
    std::vector<UINT> numbers;
    for (const SRecordedMessage& msg : m_messages) {
        if (std::find(only.begin(), only.end(), msg.message) != only.end()) numbers.push_back(msg.message);
    }
    return numbers;
}

void CRecordingWindow::Answer(UINT message, std::function<std::optional<LRESULT>(WPARAM, LPARAM)> handler) {
    m_answers.emplace_back(message, std::move(handler));
}

int CRecordingWindow::Pump(HACCEL accelerators) {
    int taken = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ++taken;
        // A translated accelerator counts as taken but is not dispatched; its command reaches the
        // procedure from TranslateAcceleratorW.
        if (accelerators && TranslateAcceleratorW(m_window, accelerators, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return taken;
}

LRESULT CRecordingWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Messages that arrive before WM_NCCREATE find no object here and go unrecorded to the default
    // procedure.
    auto* self = reinterpret_cast<CRecordingWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self) {
        self->m_messages.push_back(SRecordedMessage{message, wParam, lParam});
        // A handler must not call Answer, since growing the list would invalidate this loop.
        for (const auto& [number, handler] : self->m_answers) {
            if (number != message) continue;
            if (const auto answer = handler(wParam, lParam)) return *answer;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace TestSupport
