// The log: every failure is logged with the source location that found it. Records go into
// the binary file "Talvonex.log" (recreated at each start, one open-write-close per record,
// no growth past 10 MiB) and each formatted line goes to a replaceable hook.
// Any thread may log; logging never reports its own failures.
#pragma once

#include "Platform/win/Format.h"
#include "Platform/win/WinError.h"

struct SSrcLoc {
    const char* file;  // narrow relative source path, as the build gives it
    DWORD line;
};

// The location of the line that uses it, as a pointer to a static record.
#define SRC_LOC                                            \
    ([]() -> const SSrcLoc* {                              \
        static constexpr SSrcLoc loc_{__FILE__, __LINE__}; \
        return &loc_;                                      \
    }())

// Levels. A cancel reaches the hook only, never the file.
constexpr DWORD LOG_ERROR = 0;
constexpr DWORD LOG_REPORT = 1;
constexpr DWORD LOG_WARNING = 2;
constexpr DWORD LOG_CANCEL = 0x10000;

// The byte every stored string of the log file is XORed with; readers use the same.
constexpr BYTE LOG_STRING_XOR = 0xA7;
constexpr DWORD LOG_FILE_LIMIT = 0xA00000;  // no record starts at or beyond this size
constexpr DWORD LOG_FILE_VERSION = 1;
constexpr DWORD LOG_HEADER_SIZE = 26;
constexpr DWORD LOG_MAX_STORED_TEXT = 1024;  // bytes of one stored string
constexpr size_t LOG_MAX_MESSAGE = 1024;     // characters of a formatted message
constexpr size_t LOG_MAX_LINE = 2048;        // characters of a hook line

using LogOutputHook = int (*)(DWORD level, const WCHAR* line);

// Answers -1, so that callers can use it as a failure code.
HRESULT LogV(const SSrcLoc* location, DWORD level, const WCHAR* format, Platform::FormatArgs args);
// Answers hr; the line carries it, the record does not.
HRESULT LogHrV(HRESULT hr, const SSrcLoc* location, DWORD level, const WCHAR* format,
               Platform::FormatArgs args);
int LogDefFileErrorV(const SSrcLoc* location, const WCHAR* format, Platform::FormatArgs args);
// Whether a definition-file error goes anywhere: the log file, the second hook or the debugger
// output. None does in a fuzz run, where neither the line nor its text need be made.
bool LogDefFileErrorHeard();

template <class... A>
HRESULT Log(const SSrcLoc* location, DWORD level, const WCHAR* format, const A&... args) {
    const Platform::FormatArg packed[] = {Platform::FormatArg(args)..., Platform::FormatArg(0)};
    return LogV(location, level, format, Platform::FormatArgs(packed, sizeof...(A)));
}

template <class... A>
HRESULT LogHr(HRESULT hr, const SSrcLoc* location, DWORD level, const WCHAR* format, const A&... args) {
    const Platform::FormatArg packed[] = {Platform::FormatArg(args)..., Platform::FormatArg(0)};
    return LogHrV(hr, location, level, format, Platform::FormatArgs(packed, sizeof...(A)));
}

// The definition-file reader's error output: a record, the debugger, and the second hook.
template <class... A>
int LogDefFileError(const SSrcLoc* location, const WCHAR* format, const A&... args) {
    const Platform::FormatArg packed[] = {Platform::FormatArg(args)..., Platform::FormatArg(0)};
    return LogDefFileErrorV(location, format, Platform::FormatArgs(packed, sizeof...(A)));
}

// Logs "error : hr=0x%08x [%s]" with the code's symbolic name at error level; answers Log's -1.
HRESULT LogDxError(const SSrcLoc* location, HRESULT hr);

// Log and pass on: a failure logged at the caller's location and returned in one step,
// `return LogDxAndPass(SRC_LOC, hr);`. LogAndPass logs the plain "error" text, LogDxAndPass the
// code with its symbolic name (LogDxError).
inline HRESULT LogAndPass(const SSrcLoc* location, HRESULT hr) {
    Log(location, LOG_ERROR, u"error");
    return hr;
}
inline HRESULT LogDxAndPass(const SSrcLoc* location, HRESULT hr) {
    LogDxError(location, hr);
    return hr;
}

void LogInitLock();
// Recreates the file at the path with a fresh header; answers whether the header was written.
bool LogOpenFile(const WCHAR* path);
void LogShutdown();
// Null restores the default hook, which does nothing.
void LogSetOutputHook(LogOutputHook hook);
void LogSetOutputHook2(LogOutputHook hook);

int LogMsgBoxV(const SSrcLoc* location, HWND window, UINT type, const WCHAR* caption, const WCHAR* format,
               Platform::FormatArgs args);
int LogScriptMsgBoxV(const SSrcLoc* location, HWND window, UINT kind, const WCHAR* caption,
                     const WCHAR* format, Platform::FormatArgs args);
void DebugPrintV(const SSrcLoc* location, const WCHAR* format, Platform::FormatArgs args);

// Stands in for a message box: logs the text at the level of the type's icon bits
// (0x10 error, 0x30 warning, else report); answers IDOK.
template <class... A>
int LogMsgBox(const SSrcLoc* location, HWND window, UINT type, const WCHAR* caption, const WCHAR* format,
              const A&... args) {
    const Platform::FormatArg packed[] = {Platform::FormatArg(args)..., Platform::FormatArg(0)};
    return LogMsgBoxV(location, window, type, caption, format, Platform::FormatArgs(packed, sizeof...(A)));
}

// Logs "caption\ntext" (kind 1 warning, 2 report, else error); answers IDOK, so callers never abort.
template <class... A>
int LogScriptMsgBox(const SSrcLoc* location, HWND window, UINT kind, const WCHAR* caption,
                    const WCHAR* format, const A&... args) {
    const Platform::FormatArg packed[] = {Platform::FormatArg(args)..., Platform::FormatArg(0)};
    return LogScriptMsgBoxV(location, window, kind, caption, format,
                            Platform::FormatArgs(packed, sizeof...(A)));
}

// Debugger output only: "file(line) : [0xthread] : " and the text.
template <class... A>
void DebugPrint(const SSrcLoc* location, const WCHAR* format, const A&... args) {
    const Platform::FormatArg packed[] = {Platform::FormatArg(args)..., Platform::FormatArg(0)};
    DebugPrintV(location, format, Platform::FormatArgs(packed, sizeof...(A)));
}

// The system's text for a Win32 error code, and a line feed, to the debugger output.
void OutputSystemErrorText(DWORD code);
