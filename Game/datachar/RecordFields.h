// Field-by-field reading and writing of the game data's records through a data-table container:
// each call does nothing once a field has failed, so a record reads as one chain of fields and
// its first failure is the result.
#pragma once

#include "Game/datachar/NameMap.h"
#include "Lib/app/lsBinary2.h"

class CRecordReader {
public:
    // The container's own readers by default; a table's record reader passes the ones it is given.
    CRecordReader(CLsBinary2* table, HANDLE file, LsReadField field = &CLsBinary2::ReadBlock,
                  LsReadText text = &CLsBinary2::ReadString)
        : m_table(table), m_file(file), m_field(field), m_text(text) {}

    template <class V>
    CRecordReader& Num(V& value) {
        if (SUCCEEDED(m_hr)) m_hr = (m_table->*m_field)(m_file, &value, sizeof value);
        return *this;
    }
    template <class V, size_t N>
    CRecordReader& Nums(V (&values)[N]) {
        for (V& v : values)
            Num(v);
        return *this;
    }
    CRecordReader& Text(WCHAR* buffer, DWORD units) {
        if (SUCCEEDED(m_hr))
            m_hr = (m_table->*m_text)(m_file, buffer, static_cast<INT>(units * sizeof(WCHAR)));
        return *this;
    }
    template <size_t N>
    CRecordReader& Text(WCHAR (&buffer)[N]) {
        return Text(buffer, N);
    }
    // The stored CRC-16 against the running one (0x8007049C when they differ).
    CRecordReader& Crc() {
        if (SUCCEEDED(m_hr)) m_hr = m_table->CheckCrc(m_file);
        return *this;
    }
    CRecordReader& StartCrc() {
        m_table->StartCrc();
        return *this;
    }
    HRESULT Result() const { return m_hr; }

private:
    CLsBinary2* m_table;
    HANDLE m_file;
    LsReadField m_field;
    LsReadText m_text;
    HRESULT m_hr = S_OK;
};

class CRecordWriter {
public:
    CRecordWriter(CLsBinary2* table, HANDLE file) : m_table(table), m_file(file) {}

    template <class V>
    CRecordWriter& Num(const V& value) {
        if (SUCCEEDED(m_hr)) m_hr = m_table->WriteBlock(m_file, &value, sizeof value);
        return *this;
    }
    CRecordWriter& Text(const WCHAR* text) {
        if (SUCCEEDED(m_hr)) m_hr = m_table->WriteString(m_file, text ? text : u"");
        return *this;
    }
    CRecordWriter& Crc() {
        if (SUCCEEDED(m_hr)) m_hr = m_table->WriteCrc(m_file);
        return *this;
    }
    CRecordWriter& StartCrc() {
        m_table->StartCrc();
        return *this;
    }
    HRESULT Result() const { return m_hr; }

private:
    CLsBinary2* m_table;
    HANDLE m_file;
    HRESULT m_hr = S_OK;
};

// A list of named flag words, as the owned items, the owned skills and the acquired skills are
// kept: u32 count; CRC; then per entry: name (text), u32 flags; CRC.
template <class Name, class Flags>
HRESULT WriteNamedFlags(CLsBinary2* writer, HANDLE file, CNameMap& entries, Name name, Flags flags) {
    CRecordWriter out(writer, file);
    out.StartCrc().Num(entries.GetCount()).Crc();
    for (void* p = entries.GetAt(0); p && SUCCEEDED(out.Result()); p = entries.GetNext())
        out.StartCrc().Text(name(p)).Num(flags(p)).Crc();
    return out.Result();
}

// Hands each entry read to add(name, flags), whose failure ends the list. Names are read into
// `Units` characters. Each entry is read before the next, so a count larger than the file ends
// at the file's end.
template <DWORD Units, class Add>
HRESULT ReadNamedFlags(CLsBinary2* reader, HANDLE file, Add add) {
    CRecordReader in(reader, file);
    DWORD count = 0;
    in.StartCrc().Num(count).Crc();
    for (DWORD i = 0; i < count && SUCCEEDED(in.Result()); ++i) {
        WCHAR name[Units] = {};
        DWORD flags = 0;
        if (FAILED(in.StartCrc().Text(name).Num(flags).Crc().Result())) break;
        const HRESULT hr = add(static_cast<const WCHAR*>(name), flags);
        if (FAILED(hr)) return hr;
    }
    return in.Result();
}
