#include "Game/battlepart/battlecommon/BattleCommon.h"

#include "Lib/app/ExitError.h"

HRESULT BattleReportErrorV(const SSrcLoc* location, DWORD level, HRESULT hr, const WCHAR* title,
                           const WCHAR* format, Platform::FormatArgs args) {
    WCHAR message[BATTLE_ERROR_MESSAGE_CHARS + 1] = {};
    if (format) Platform::FormatToBuffer(message, std::size(message), format, args);
    WCHAR line[BATTLE_ERROR_LINE_CHARS + 1] = {};
    Platform::FormatTo(line, std::size(line), u"%s - %s", title ? title : u"", message);
    if (level == LOG_ERROR) ReportExitErrorHr(location, hr);
    return LogHr(hr, location, level, u"%s", line);
}
