/*
 * Fills a table of five cursors and hands them out by shape. Before LoadAppCursors has run the
 * entries are null, and GetAppCursor then answers with the system arrow.
 */
#include "Common/Initial/AppCursor.h"

#include "Common/Initial/AppCursorTable.h"
#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"
#include "Platform/win/WinInput.h"

namespace {

constexpr DWORD APP_CURSOR_COUNT = 5;
HCURSOR g_Cursors[APP_CURSOR_COUNT] = {};

}  // namespace

int LoadAppCursors(HINSTANCE instance) {
    int result = 0;
    g_Cursors[0] = LoadCursorW(nullptr, IDC_ARROW);
    g_Cursors[1] = LoadCursorW(instance, MAKEINTRESOURCEW(APP_CURSOR_RESOURCE));
    // Not fatal: the arrow, loaded first for this purpose, takes the slot.
    if (!g_Cursors[1]) {
        g_Cursors[1] = g_Cursors[0];
        LogDxError(SRC_LOC, HResultFromLastError());
        result = 1;
    }
    for (DWORD i = 2; i < APP_CURSOR_COUNT; ++i)
        g_Cursors[i] = g_Cursors[0];
    return result;
}

HCURSOR GetAppCursor(DWORD shape) {
    if (shape < APP_CURSOR_COUNT && g_Cursors[shape]) return g_Cursors[shape];
    return LoadCursorW(nullptr, IDC_ARROW);
}
