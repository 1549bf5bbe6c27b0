/*
 * Builds a message in a fixed buffer, logs it and shows it; a formatting failure is logged but
 * does not stop the box.
 */
#include "Lib/app/MsgBox.h"

#include "Lib/app/Log.h"
#include "Lib/user/FormatString.h"

int MsgBoxV(HWND owner, UINT type, const WCHAR* caption, const WCHAR* format, Platform::FormatArgs args) {
    if (!caption) caption = MSGBOX_DEFAULT_CAPTION;
    WCHAR text[MSGBOX_MAX_TEXT + 1];
    const HRESULT hr = FormatStringV(text, MSGBOX_MAX_TEXT + 1, format, args);
    if (hr == HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)) {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"STRSAFE_E_INSUFFICIENT_BUFFER");
    } else if (FAILED(hr)) {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    static constexpr SSrcLoc kMsgBoxLoc{"MsgBox", 0};
    // Passed as an argument, so that percent signs in the text are not taken as format directives.
    Log(&kMsgBoxLoc, LOG_REPORT, u"%s", text);
    return MessageBoxW(owner, text, caption, type | MB_SETFOREGROUND);
}
