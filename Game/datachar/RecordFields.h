// Field-by-field reading and writing of the game data's records through a data-table container:
// each call does nothing once a field has failed, so a record reads as one chain of fields and
// its first failure is the result.
#pragma once

#include <string>
#include <vector>

#include "Common/SaveRecord/SaveSync.h"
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

// A named flag word of a list, as the owned items, the owned skills and the acquired skills are
// kept: u32 count; CRC; then per entry: name (text, read into `units` characters), u32 flags;
// CRC. Each entry is read whole before the next, so a count larger than the file ends at the
// file's end.
struct SNamedFlags {
    std::u16string name;
    DWORD flags = 0;
};

inline HRESULT SyncNamedFlags(CSaveSync& s, std::vector<SNamedFlags>& list, DWORD units, const WCHAR* what) {
    DWORD count = static_cast<DWORD>(list.size());
    s.StartCrc().Count(count, 0xFFFFFFFF, what).Crc(u"list CRC");
    if (s.IsReading()) list.clear();
    for (DWORD i = 0; i < count && SUCCEEDED(s.Result()); ++i) {
        if (s.IsReading()) list.emplace_back();
        s.SetEntry(i);
        s.StartCrc().Text(list[i].name, units, what).Value(list[i].flags, u"flags").Crc(u"entry CRC");
    }
    s.SetEntry(CSaveSync::NO_ENTRY);
    return s.Result();
}

template <class Name, class Flags>
HRESULT WriteNamedFlags(HANDLE file, CNameMap& entries, Name name, Flags flags, const WCHAR* what) {
    std::vector<SNamedFlags> list;
    for (void* p = entries.GetAt(0); p; p = entries.GetNext())
        list.push_back({name(p), flags(p)});
    CSaveSync s(file, SAVE_SYNC_WRITE, what);
    return SyncNamedFlags(s, list, 0xFFFFFFFF, what);
}

// Hands each entry read to add(name, flags), whose failure ends the list.
template <DWORD Units, class Add>
HRESULT ReadNamedFlags(HANDLE file, Add add, const WCHAR* what) {
    std::vector<SNamedFlags> list;
    CSaveSync s(file, SAVE_SYNC_READ, what);
    const HRESULT hr = SyncNamedFlags(s, list, Units, what);
    if (FAILED(hr)) return hr;
    for (const SNamedFlags& entry : list) {
        const HRESULT added = add(entry.name.c_str(), entry.flags);
        if (FAILED(added)) return added;
    }
    return S_OK;
}
