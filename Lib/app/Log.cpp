/*
 * Builds the lines and binary records of the log and hands them to the file, the replaceable hooks
 * and the debugger output. InrLog serves the general calls: it drops a line nobody hears, formats
 * the message, passes it to InrWriteRecord and gives the prefixed line to g_hook. Definition-file
 * errors go instead to the record, the debugger and g_hook2. A record needs both g_enabled from
 * LogInitLock and the path kept by LogOpenFile, in either order. One mutex guards path and file;
 * switches and hooks are atomics.
 */
#include "Lib/app/Log.h"
#include "Lib/app/LogScriptAnswer.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "Lib/app/CRC.h"
#include "Platform/gfx/DxErr.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/DebugOutput.h"
#include "Platform/win/MessageBox.h"
#include "Platform/win/SystemMessage.h"
#include "Platform/win/WinFile.h"
#include "Platform/win/WinSync.h"
#include "Platform/win/WinTime.h"

namespace {

int DefaultHook(DWORD, const WCHAR*) {
    return 0;
}

std::mutex g_lock;  // the file and the kept path
std::atomic<bool> g_enabled{false};
std::u16string g_path;  // empty: no file
std::atomic<LogOutputHook> g_hook{DefaultHook};
std::atomic<LogOutputHook> g_hook2{DefaultHook};

int DefaultScriptAnswer(const WCHAR*, const WCHAR*) {
    return IDOK;
}
std::atomic<LogScriptAnswerHook> g_scriptAnswer{DefaultScriptAnswer};

// Logging must not disturb the caller's view of the last error.
class LastErrorKeeper {
public:
    LastErrorKeeper() : m_saved(GetLastError()) {}
    ~LastErrorKeeper() { SetLastError(m_saved); }

private:
    DWORD m_saved;
};

// Gathers a whole header or record in memory, so that it goes to the file in one write. Numbers
// are stored low byte first on any machine.
class RecordBuilder {
public:
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const BYTE*>(data);
        m_bytes.insert(m_bytes.end(), p, p + n);
    }
    void U16(WORD v) {
        const BYTE b[2] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8)};
        Bytes(b, 2);
    }
    void U32(DWORD v) {
        const BYTE b[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                           static_cast<BYTE>(v >> 24)};
        Bytes(b, 4);
    }
    void Time(const SYSTEMTIME& t) {
        for (WORD v :
             {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds})
            U16(v);
    }
    // The length is stored plain and counts the bytes after the cut to LOG_MAX_STORED_TEXT; only
    // the text bytes are XORed, and no terminator follows.
    void String(std::string_view text) {
        const size_t n = std::min<size_t>(text.size(), LOG_MAX_STORED_TEXT);
        U32(static_cast<DWORD>(n));
        for (size_t i = 0; i < n; ++i)
            m_bytes.push_back(static_cast<BYTE>(text[i]) ^ LOG_STRING_XOR);
    }
    // The CRC of everything so far, high byte first.
    void Crc() {
        // Must be the last call on a record, since bytes added later would not be covered.
        const DWORD crc = Crc16Update(m_bytes.data(), static_cast<DWORD>(m_bytes.size()), nullptr);
        m_bytes.push_back(static_cast<BYTE>(crc >> 8));
        m_bytes.push_back(static_cast<BYTE>(crc));
    }
    const std::vector<BYTE>& Data() const { return m_bytes; }

private:
    std::vector<BYTE> m_bytes;
};

bool InrWriteAll(HANDLE file, const std::vector<BYTE>& bytes) {
    DWORD written = 0;
    return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

// Builds the record before taking the lock, so that threads wait for each other only during the
// file work. Failures end it silently.
void InrWriteRecord(DWORD level, const char* sourceFile, DWORD line, std::u16string_view message) {
    if (!g_enabled.load()) return;
    RecordBuilder record;
    record.Bytes("DATA", 4);
    // The level sits in the upper half of the word: LOG_WARNING, 2, is stored as 0x20000.
    // LOG_CANCEL would be shifted out to 0, the value of LOG_ERROR, so InrLog keeps cancels away
    // from here.
    record.U32(level << 16);
    SYSTEMTIME now;
    GetLocalTime(&now);
    record.Time(now);
    record.String(sourceFile ? sourceFile : "");
    record.U32(line);
    record.U32(GetCurrentThreadId());
    record.String(Platform::Utf16ToCp932(message));
    record.Crc();

    // Declared before the lock guard and so destroyed after it: the last error is restored when
    // the file calls and the unlock are done.
    LastErrorKeeper keep;
    std::lock_guard lock(g_lock);
    if (g_path.empty()) return;
    HANDLE file = CreateFileW(g_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER size{};
    // The size is tested before the append, so the last record may run past the limit. The largest
    // is 2090 bytes: two strings of 1024 and 42 bytes of fixed fields.
    if (GetFileSizeEx(file, &size) && size.QuadPart < LOG_FILE_LIMIT) {
        LARGE_INTEGER zero{};
        // An opened file starts at position 0; without the seek the record would overwrite the
        // header.
        if (SetFilePointerEx(file, zero, nullptr, FILE_END)) InrWriteAll(file, record.Data());
    }
    CloseHandle(file);
}

// A missing location or file name gives an empty path. The cut to MAX_PATH bounds the line prefix;
// the record stores the uncut narrow name under its own limit.
std::u16string InrSourcePath(const SSrcLoc* location) {
    std::u16string path = Platform::Cp932ToUtf16(location && location->file ? location->file : "");
    if (path.size() > MAX_PATH) path.resize(MAX_PATH);
    return path;
}

std::u16string InrFormatMessage(const WCHAR* format, Platform::FormatArgs args, size_t limit) {
    // One character more than the limit leaves room for the terminator, which the resize then
    // drops.
    std::u16string message(limit + 1, u'\0');
    const auto r = Platform::FormatToBuffer(message.data(), message.size(), format, args);
    message.resize(r.length);
    return message;
}

void InrEndLine(std::u16string& line) {
    // Leaves room for the line feed and a terminator within LOG_MAX_LINE: 2046 characters still
    // get the line feed, 2047 do not. The line itself is never cut here.
    if (line.size() + 1 < LOG_MAX_LINE) line += u'\n';
}

// True when neither a hook nor the file takes the line: the default hook, and no record (a cancel
// or no log file yet). Such a line is not even formatted, so that a failure nobody listens to
// costs nothing.
bool InrUnheard(DWORD level) {
    return g_hook.load() == DefaultHook && (level == LOG_CANCEL || !g_enabled.load());
}

// A null hr leaves the code out of the line. The record gets the bare message, because location,
// thread and level have fields of their own there.
void InrLog(const HRESULT* hr, const SSrcLoc* location, DWORD level, const WCHAR* format,
            Platform::FormatArgs args) {
    if (InrUnheard(level)) return;
    LastErrorKeeper keep;
    const std::u16string path = InrSourcePath(location);
    const DWORD line = location ? location->line : 0;
    std::u16string text =
        hr ? Platform::Format(u"%s(%u) : [0x%x] : hr=0x%08X : ", path, line, GetCurrentThreadId(), *hr)
           : Platform::Format(u"%s(%u) : [0x%x] : ", path, line, GetCurrentThreadId());
    const std::u16string message = InrFormatMessage(format, args, LOG_MAX_MESSAGE);
    text += message;
    if (level != LOG_CANCEL) InrWriteRecord(level, location ? location->file : nullptr, line, message);
    InrEndLine(text);
    // g_lock is free again by now; held here, it would deadlock a hook that logs, as the mutex is
    // not recursive.
    g_hook.load()(level, text.c_str());
}

}  // namespace

HRESULT LogV(const SSrcLoc* location, DWORD level, const WCHAR* format, Platform::FormatArgs args) {
    InrLog(nullptr, location, level, format, args);
    return -1;
}

HRESULT LogHrV(HRESULT hr, const SSrcLoc* location, DWORD level, const WCHAR* format,
               Platform::FormatArgs args) {
    InrLog(&hr, location, level, format, args);
    return hr;
}

HRESULT LogDxError(const SSrcLoc* location, HRESULT hr) {
    // Answers the same -1 as the logged path, so the result does not depend on who listens.
    if (InrUnheard(LOG_ERROR)) return -1;  // the code's name is not even looked up
    return Log(location, LOG_ERROR, u"error : hr=0x%08x [%s]", hr, DXGetErrorStringW(hr));
}

bool LogDefFileErrorHeard() {
    return g_enabled.load() || g_hook2.load() != DefaultHook || !Platform::IsDebugOutputDiscarded();
}

// The debugger gets the line with its location, the second hook only the message, and that hook's
// answer goes back to the caller. Unheard errors answer 0, as the default hook does.
int LogDefFileErrorV(const SSrcLoc* location, const WCHAR* format, Platform::FormatArgs args) {
    if (!LogDefFileErrorHeard()) return DefaultHook(LOG_ERROR, nullptr);
    LastErrorKeeper keep;
    const DWORD lineNo = location ? location->line : 0;
    std::u16string line = Platform::Format(u"%s(%u) : ", InrSourcePath(location), lineNo);
    const std::u16string message = InrFormatMessage(format, args, LOG_MAX_MESSAGE);
    line += message;
    InrWriteRecord(LOG_ERROR, location ? location->file : nullptr, lineNo, message);
    InrEndLine(line);
    OutputDebugStringW(line.c_str());
    return g_hook2.load()(LOG_ERROR, message.c_str());
}

void LogInitLock() {
    g_enabled = true;
}

// The keeper also hides the cause of a failure here: after false, the caller still sees its
// earlier last error.
bool LogOpenFile(const WCHAR* path) {
    if (!path) return false;
    LastErrorKeeper keep;
    std::lock_guard lock(g_lock);
    g_path = path;
    // The result is ignored: a missing file is normal, and CREATE_ALWAYS empties one that could
    // not be deleted.
    DeleteFileW(path);
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    RecordBuilder header;
    header.Bytes("LOG ", 4);
    header.U32(LOG_FILE_VERSION);
    SYSTEMTIME now;
    GetLocalTime(&now);
    header.Time(now);
    header.Crc();
    const bool ok = InrWriteAll(file, header.Data());
    CloseHandle(file);
    return ok;
}

// Waits for a record being written. A thread already past the g_enabled test finds the path empty
// and drops its record. The hooks stay set.
void LogShutdown() {
    std::lock_guard lock(g_lock);
    g_path.clear();
    g_enabled = false;
}

void LogSetOutputHook(LogOutputHook hook) {
    // The stored pointer is never null, so callers invoke it untested; DefaultHook also serves as
    // the mark for "no hook" in InrUnheard.
    g_hook = hook ? hook : DefaultHook;
}
void LogSetOutputHook2(LogOutputHook hook) {
    g_hook2 = hook ? hook : DefaultHook;
}
void LogSetScriptAnswerHook(LogScriptAnswerHook hook) {
    g_scriptAnswer = hook ? hook : DefaultScriptAnswer;
}

int LogMsgBoxV(const SSrcLoc* location, HWND, UINT type, const WCHAR*, const WCHAR* format,
               Platform::FormatArgs args) {
    const std::u16string text = InrFormatMessage(format, args, LOG_MAX_MESSAGE);
    // Keeps the icon bits and drops the button bits: type 0x31 gives 0x30, a warning, and 0x40
    // falls through to a report.
    const UINT icon = type & 0xF0;
    const DWORD level = icon == MB_ICONERROR ? LOG_ERROR : icon == MB_ICONWARNING ? LOG_WARNING : LOG_REPORT;
    // The finished text goes in as an argument, not as the format, so a percent sign in it is not
    // interpreted again.
    Log(location, level, u"%s", text);
    return IDOK;
}

int LogScriptMsgBoxV(const SSrcLoc* location, HWND, UINT kind, const WCHAR* caption, const WCHAR* format,
                     Platform::FormatArgs args) {
    // The answer hook gets up to 2047 characters, while the logged text, caption included, is cut
    // to LOG_MAX_MESSAGE.
    const std::u16string text = InrFormatMessage(format, args, 2047);
    const DWORD level = kind == 1 ? LOG_WARNING : kind == 2 ? LOG_REPORT : LOG_ERROR;
    Log(location, level, u"%s\n%s", caption, text);
    // The hook is asked even when nobody hears the log line, since its answer steers the caller.
    return g_scriptAnswer.load()(caption ? caption : u"", text.c_str());
}

// Adds no line feed, so the format must bring its own. Neither the record file nor the hooks see
// this text.
void DebugPrintV(const SSrcLoc* location, const WCHAR* format, Platform::FormatArgs args) {
    std::u16string line = Platform::Format(u"%s(%u) : [0x%x] : ", InrSourcePath(location),
                                           location ? location->line : 0, GetCurrentThreadId());
    line += InrFormatMessage(format, args, LOG_MAX_MESSAGE);
    OutputDebugStringW(line.c_str());
}

void OutputSystemErrorText(DWORD code) {
    std::u16string text = Platform::SystemErrorText(code);
    // Cut before the line feed is added, so that a long text still ends its line.
    if (text.size() > 1024) text.resize(1024);
    text += u"\n";
    OutputDebugStringW(text.c_str());
}
