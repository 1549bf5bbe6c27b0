// The program's message box: every text it shows is logged first.
#pragma once

#include "Platform/win/Format.h"
#include "Platform/win/MessageBox.h"

constexpr const WCHAR* MSGBOX_DEFAULT_CAPTION = u"Orvia";
constexpr DWORD MSGBOX_MAX_TEXT = 2047;  // characters shown; a longer text is cut (and that logged)

// Formats the text, logs it at report level under the location "MsgBox" and shows it with
// MB_SETFOREGROUND added to the type; a null caption means "Orvia". Answers the box's result.
int MsgBoxV(HWND owner, UINT type, const WCHAR* caption, const WCHAR* format, Platform::FormatArgs args);

template <class... A>
int MsgBox(HWND owner, UINT type, const WCHAR* caption, const WCHAR* format, const A&... args) {
    const Platform::FormatArg packed[] = {Platform::FormatArg(args)..., Platform::FormatArg(0)};
    return MsgBoxV(owner, type, caption, format, Platform::FormatArgs(packed, sizeof...(A)));
}
