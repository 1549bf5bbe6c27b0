// The fatal-error report. Any code may record a fatal error; the first record wins and later
// ones only reach the log. The record is shown to the player once, in one message box, when the
// program leaves, and it stays recorded after that: shutdown asks HasExitError to decide whether
// settings and saves may still be written. Main thread only.
#pragma once

#include "Lib/app/Log.h"

// Kinds choose the first line of the message.
enum EExitErrorKind : DWORD {
    EXIT_ERROR_NONE = 0,
    EXIT_ERROR_GENERAL = 1,
    EXIT_ERROR_INSTALL = 2,
    EXIT_ERROR_DATA_DAMAGED = 3,
    EXIT_ERROR_SAVE_DAMAGED = 4,
    EXIT_ERROR_ACCESS = 5,
    EXIT_ERROR_READ_ACCESS = 6,
    EXIT_ERROR_WRITE_ACCESS = 7,
    EXIT_ERROR_SHARING = 8,
    EXIT_ERROR_READ_SHARING = 9,
    EXIT_ERROR_WRITE_SHARING = 10,
    EXIT_ERROR_D3D_INIT = 11,
    EXIT_ERROR_D3D_DEVICE = 12,
    EXIT_ERROR_D3D_MODE = 13,
    EXIT_ERROR_D3D_MEMORY = 14,
    EXIT_ERROR_OTHER = 15,
    EXIT_ERROR_SAVE_VERSION = 16,
    EXIT_ERROR_KIND_COUNT = 17,
};

// What the code is; each type has the prefix written before the code: "", "gr", "xr", "hr".
enum EExitErrorType : DWORD {
    EXIT_ERROR_TYPE_NONE = 0,
    EXIT_ERROR_TYPE_GR = 1,
    EXIT_ERROR_TYPE_XR = 2,
    EXIT_ERROR_TYPE_HR = 3,
};

// The program's own codes that choose a kind from far away.
constexpr HRESULT E_EXIT_SAVE_DAMAGED = MakeHr(0x80040205);
constexpr HRESULT E_EXIT_READ_SHARING = MakeHr(0x80040206);
constexpr HRESULT E_EXIT_WRITE_SHARING = MakeHr(0x80040207);
constexpr HRESULT E_EXIT_READ_ACCESS = MakeHr(0x80040208);
constexpr HRESULT E_EXIT_WRITE_ACCESS = MakeHr(0x80040209);

constexpr const WCHAR* EXIT_ERROR_CAPTION = u"Orvia";

// The kind text of a kind (empty beyond the table).
const WCHAR* ExitErrorKindText(DWORD kind);
// Success gives 0; file, sharing and access errors depend on whether the failing step wrote.
DWORD ExitErrorKindFromHr(HRESULT hr, bool writing);

// One report record. The program has one (reached through the functions below); tests make
// their own.
class CExitErrorReport {
public:
    constexpr CExitErrorReport() = default;

    // Logs the entry; records it unless one is recorded already. Answers whether one was.
    bool Report(const SSrcLoc* location, DWORD kind, DWORD type, DWORD code);
    // Logs the code with its name and reports the kind it maps to, type "hr".
    void ReportHr(const SSrcLoc* location, HRESULT hr);
    // The same for failures while reading a save: damaged data is explained as a damaged save.
    void ReportSaveHr(const SSrcLoc* location, HRESULT hr);

    // A fatal error was recorded; stays true after the report was shown.
    bool HasError() const { return m_kind != EXIT_ERROR_NONE; }
    DWORD Kind() const { return m_kind; }
    DWORD Type() const { return m_type; }
    DWORD Code() const { return m_code; }

    // Shows the record in a message box the first time it is asked; later calls do nothing.
    void Show(HWND owner);

private:
    DWORD m_kind = EXIT_ERROR_NONE;
    DWORD m_type = EXIT_ERROR_TYPE_NONE;
    DWORD m_code = 0;
    bool m_shown = false;
};

bool ReportExitError(const SSrcLoc* location, DWORD kind, DWORD type, DWORD code);
void ReportExitErrorHr(const SSrcLoc* location, HRESULT hr);
void ReportExitErrorSaveHr(const SSrcLoc* location, HRESULT hr);
bool HasExitError();
void ShowExitErrorReport(HWND owner);
// Forgets the program's record. The program keeps it for its whole life; a test that reports
// starts and ends with a fresh one.
void ResetExitErrorReport();
