// The byte string of the script system: at most 1024 bytes, always NUL-terminated while it
// holds bytes. A refused assignment leaves the string as it was. Main thread only.
#pragma once

#include <memory>

#include "Platform/win/WinTypes.h"

constexpr INT QAV_STRING_MAX = 1024;

class CQavString {
public:
    CQavString() = default;
    virtual ~CQavString() = default;
    CQavString(const CQavString&) = delete;
    CQavString& operator=(const CQavString&) = delete;

    // False (logged) for null bytes, a negative length or more than 1024 bytes; without memory
    // false with the string empty.
    bool Assign(const char* bytes, INT length);
    // The bytes up to the NUL.
    bool AssignCStr(const char* text);
    // Another string's bytes up to their NUL; false (logged) for null, itself or a released one.
    bool CopyFrom(const CQavString* other);
    // Frees the bytes; the length becomes 0.
    void Release();

    INT GetLength() const { return m_Length; }
    // Null when empty after a release or before the first assignment.
    const char* GetData() const { return m_Data.get(); }

private:
    INT m_Length = 0;
    std::unique_ptr<char[]> m_Data;
};
