// Field-by-field reading and writing of the game data's records through a data-table container:
// each call does nothing once a field has failed, so a record reads as one chain of fields and
// its first failure is the result.
#pragma once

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
