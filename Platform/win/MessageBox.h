// Message boxes through SDL. Without a display (headless runs, tests) no box opens: the text
// goes to the debug output and the answer comes from the test hook, or from
// TALVONEX_MSGBOX_ANSWERS (comma-separated answers taken in order: numbers or ok, cancel, yes,
// no, abort, retry, ignore; a changed list starts from its first answer), or is the default button.
// The logged line reads "MessageBox [caption] type=0x<type>: text".
#pragma once

#include <functional>
#include <string_view>

#include "Platform/win/WinTypes.h"

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_DEFBUTTON1 = 0x0;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_TOPMOST = 0x40000;
constexpr UINT MB_SETFOREGROUND = 0x10000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

int MessageBoxW(HWND window, LPCWSTR text, LPCWSTR caption, UINT type);

namespace Platform {
using MessageBoxHook =
    std::function<int(HWND, std::u16string_view text, std::u16string_view caption, UINT type)>;
// Null removes the hook. With a hook installed no real box opens, display or not.
void SetMessageBoxHook(MessageBoxHook hook);
}  // namespace Platform
