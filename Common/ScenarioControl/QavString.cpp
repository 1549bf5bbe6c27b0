/*
 * Keeps an owned copy of a byte string: CopyFrom goes through AssignCStr, and AssignCStr through
 * Assign, which checks the length, allocates and swaps the new buffer in.
 */
#include "Common/ScenarioControl/QavString.h"

#include <cstring>
#include <new>

#include "Lib/app/Log.h"

bool CQavString::Assign(const char* bytes, INT length) {
    if (!bytes || length < 0 || length > QAV_STRING_MAX) {
        Log(SRC_LOC, LOG_ERROR, u"error : length=%d", length);
        return false;
    }
    std::unique_ptr<char[]> data(new (std::nothrow) char[static_cast<size_t>(length) + 1]);
    if (!data) {
        Release();
        Log(SRC_LOC, LOG_ERROR, u"error : out of memory");
        return false;
    }
    std::memcpy(data.get(), bytes, static_cast<size_t>(length));
    data[length] = 0;
    // The old buffer is freed only after the copy is complete, so the source may lie inside this
    // string's own bytes.
    m_Data = std::move(data);
    m_Length = length;
    return true;
}

bool CQavString::AssignCStr(const char* text) {
    if (!text) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // The scan stops after 1025 bytes; a longer text yields 1025, which Assign refuses.
    const size_t length = strnlen(text, QAV_STRING_MAX + 1);
    return Assign(text, static_cast<INT>(length));
}

bool CQavString::CopyFrom(const CQavString* other) {
    if (!other || other == this) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    return AssignCStr(other->GetData());
}

void CQavString::Release() {
    m_Data.reset();
    m_Length = 0;
}
