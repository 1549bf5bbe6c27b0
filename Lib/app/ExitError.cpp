/*
 * Keeps one fatal error as a kind, a type and a code, and turns it into the closing message box.
 * HRESULTs are first mapped to a kind, which picks the sentence the player reads, while type and
 * code make up the error number. The free functions at the end pass their calls on to the single
 * program-wide record.
 */
#include "Lib/app/ExitError.h"

#include <iterator>

#include "Lib/app/MsgBox.h"

namespace {

// Indexed by EExitErrorKind, so the order must follow the enum. A new kind needs its text here,
// since a missing entry at the end would be a null pointer.
constexpr const WCHAR* kKindTexts[EXIT_ERROR_KIND_COUNT] = {
    u"",
    u"エラーが発生しました。",
    u"正しくインストールが完了していない可能性があります。再インストールをしてください。",
    u"インストールしたデータが破損している可能性があります。再インストールをしてください。",
    u"セーブデータが破損している可能性があります。",
    u"ファイルアクセス権がありませんでした。",
    u"ファイル読み取り権がありませんでした。",
    u"ファイル書き込み権がありませんでした。",
    u"ファイルが他のアプリケーションによって使用されていたためアクセスできませんでした。",
    u"ファイルが他のアプリケーションによって使用されていたため読み取ることができませんでした。",
    u"ファイルが他のアプリケーションによって使用されていたため書き込むことができませんでした。",
    u"Direct3D を初期化できませんでした。",
    u"Direct3D のデバイスを初期化できませんでした。\n他のモードをお試しください。",
    u"3D デバイスは指定されたモードをサポートしていませんでした。\n他のモードをお試しください。",
    u"Direct3D が処理を行うために必要なディスプレイメモリがありませんでした。",
    u"エラーが発生しました。",
    u"セーブデータのバージョンが対応していないものです。最新の修正ファイルを適用後してください。",
};

// Indexed by EExitErrorType; Show checks the range before it looks up a prefix.
constexpr const WCHAR* kTypePrefixes[] = {u"", u"gr", u"xr", u"hr"};

// Initialized at compile time, so even the constructor of a static object elsewhere can report
// into it.
constinit CExitErrorReport g_report;

}  // namespace

const WCHAR* ExitErrorKindText(DWORD kind) {
    return kind < EXIT_ERROR_KIND_COUNT ? kKindTexts[kind] : u"";
}

DWORD ExitErrorKindFromHr(HRESULT hr, bool writing) {
    if (SUCCEEDED(hr)) return EXIT_ERROR_NONE;
    // The switch works on the unsigned value because an HRESULT is signed and failure codes have
    // the top bit set.
    switch (static_cast<DWORD>(hr)) {
        case 0x80040205:
            return EXIT_ERROR_SAVE_DAMAGED;
        case 0x80040206:
            return EXIT_ERROR_READ_SHARING;
        case 0x80040207:
            return EXIT_ERROR_WRITE_SHARING;
        case 0x80040208:
            return EXIT_ERROR_READ_ACCESS;
        case 0x80040209:
            return EXIT_ERROR_WRITE_ACCESS;
        // Missing files, a read past the end and corrupt content all count as damaged data;
        // ReportSaveHr turns that into a damaged save.
        case 0x80070002:
        case 0x80070003:
        case 0x80070026:
        case 0x8007049C:
            return EXIT_ERROR_DATA_DAMAGED;
        case 0x80070005:
            return writing ? EXIT_ERROR_WRITE_ACCESS : EXIT_ERROR_READ_ACCESS;
        case 0x80070020:
            return writing ? EXIT_ERROR_WRITE_SHARING : EXIT_ERROR_READ_SHARING;
        case 0x8876086A:
            return EXIT_ERROR_D3D_MODE;
        case 0x8876017C:
            return EXIT_ERROR_D3D_MEMORY;
        default:
            return EXIT_ERROR_GENERAL;
    }
}

// A report with kind EXIT_ERROR_NONE, as ReportHr makes from a success code, leaves the record
// free for the next one.
bool CExitErrorReport::Report(const SSrcLoc* location, DWORD kind, DWORD type, DWORD code) {
    Log(location, LOG_ERROR, u"ExitErrorReprot entry : error=%u, type=%u, code=0x%08x", kind, type, code);
    if (HasError()) return true;
    m_type = type;
    m_code = code;
    m_kind = kind;  // last: a non-zero kind marks the record as taken
    return false;
}

void CExitErrorReport::ReportHr(const SSrcLoc* location, HRESULT hr) {
    LogDxError(location, hr);
    Report(location, ExitErrorKindFromHr(hr, false), EXIT_ERROR_TYPE_HR, static_cast<DWORD>(hr));
}

void CExitErrorReport::ReportSaveHr(const SSrcLoc* location, HRESULT hr) {
    LogDxError(location, hr);
    DWORD kind = ExitErrorKindFromHr(hr, false);
    if (kind == EXIT_ERROR_DATA_DAMAGED) kind = EXIT_ERROR_SAVE_DAMAGED;
    Report(location, kind, EXIT_ERROR_TYPE_HR, static_cast<DWORD>(hr));
}

void CExitErrorReport::Show(HWND owner) {
    if (!HasError() || m_shown) return;
    // Set before the box opens, because its message loop may lead back here and would show a
    // second box.
    m_shown = true;
    // Type 3 with code 0x80004005 is shown as "hr80004005"; a type beyond the table gets no
    // prefix.
    const WCHAR* prefix = m_type < std::size(kTypePrefixes) ? kTypePrefixes[m_type] : u"";
    MsgBox(owner, MB_ICONERROR, EXIT_ERROR_CAPTION,
           u"%s\nエラー番号 : %s%08x\n\nアプリケーションを終了します。", ExitErrorKindText(m_kind), prefix,
           m_code);
}

bool ReportExitError(const SSrcLoc* location, DWORD kind, DWORD type, DWORD code) {
    return g_report.Report(location, kind, type, code);
}
void ReportExitErrorHr(const SSrcLoc* location, HRESULT hr) {
    g_report.ReportHr(location, hr);
}
void ReportExitErrorSaveHr(const SSrcLoc* location, HRESULT hr) {
    g_report.ReportSaveHr(location, hr);
}
bool HasExitError() {
    return g_report.HasError();
}
void ShowExitErrorReport(HWND owner) {
    g_report.Show(owner);
}
void ResetExitErrorReport() {
    g_report = CExitErrorReport{};
}
