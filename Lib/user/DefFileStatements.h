// The statements of a definition file, one after the other, from either form, with the checks that
// need no keyword table. The reader and the definition compiler share it, so that both take the
// text form by the same rules.
#pragma once

#include <array>
#include <string>

#include "Lib/user/DefFileFormA.h"

// `size` bytes from a file's current position (read in pieces) or from a buffer; never more.
class CDefByteSource {
public:
    CDefByteSource(HANDLE file, DWORD size) : m_file(file), m_left(size) {}
    CDefByteSource(const BYTE* data, DWORD size) : m_data(data), m_left(size) {}
    CDefByteSource(const CDefByteSource&) = delete;
    CDefByteSource& operator=(const CDefByteSource&) = delete;

    // S_OK with the byte, S_FALSE at the end, or the failed read's HRESULT (logged). Peek leaves
    // the byte to the next Next.
    HRESULT Next(BYTE* out);
    HRESULT Peek(BYTE* out);
    // Exactly `count` bytes, else 0x80070026 when fewer are left (nothing is taken) or the failed
    // read's HRESULT.
    HRESULT Read(void* out, DWORD count);
    // Bytes not yet taken.
    DWORD Left() const { return m_left + (m_end - m_pos); }

private:
    HRESULT InrFill();

    HANDLE m_file = nullptr;
    const BYTE* m_data = nullptr;
    DWORD m_left;  // beyond the buffered bytes
    std::array<BYTE, 4096> m_buffer{};
    DWORD m_pos = 0;
    DWORD m_end = 0;
};

// Formats each message (at most 1024 characters) and hands it to the caller's callback, or to
// LogDefFileError without one.
class CDefReporter {
public:
    CDefReporter(DefErrorProc proc, void* user) : m_proc(proc), m_user(user) {}

    template <class... A>
    void Report(const SSrcLoc* location, const WCHAR* format, const A&... args) {
        const Platform::FormatArg packed[] = {Platform::FormatArg(args)..., Platform::FormatArg(0)};
        ReportV(location, format, Platform::FormatArgs(packed, sizeof...(A)));
    }
    void ReportV(const SSrcLoc* location, const WCHAR* format, Platform::FormatArgs args);

private:
    DefErrorProc m_proc;
    void* m_user;
};

class CDefStatementReader {
public:
    CDefStatementReader(CDefByteSource* source, bool compiled, CDefReporter* reporter)
        : m_source(source), m_compiled(compiled), m_reporter(reporter) {}

    // The compiled form's header: magic, CRC, version. Nothing to do for the text form.
    HRESULT ReadHeader();
    // The next statement into `args` with its kind; DEF_END_OF_DATA once the data ends with every
    // block closed. Refuses, reported with the line: a token the text form can't take, a
    // statement without a keyword before ';' or '{', more than DEF_MAX_ARGS slots, a '}' without
    // its '{', the end inside a statement or a block, and a broken compiled record. Other kinds
    // of a compiled record pass through for the caller to refuse.
    HRESULT Next(SDefArgs* args, DWORD* kind);
    // The next statement as written, without the checks of keywords and braces.
    HRESULT NextAsWritten(SDefArgs* args, DWORD* kind);
    // The line of the text form (lines inside quoted parts count); always 1 in the compiled form.
    DWORD Line() const { return m_compiled ? 1 : m_line; }
    // Blocks open now.
    DWORD Depth() const { return m_depth; }

private:
    HRESULT InrReadText(SDefArgs* args, DWORD* kind);
    HRESULT InrReadToken(SDefArgs* args);
    HRESULT InrSkipSpace(bool* atEnd);
    HRESULT InrReadCompiled(SDefArgs* args, DWORD* kind);
    HRESULT InrReadCompiledArg(SDefArgs* args);
    HRESULT InrCompiledRead(void* out, DWORD count);
    HRESULT InrCorrupt();
    HRESULT InrPastEnd();

    CDefByteSource* m_source;
    bool m_compiled;
    CDefReporter* m_reporter;
    DWORD m_line = 1;
    DWORD m_depth = 0;
};
