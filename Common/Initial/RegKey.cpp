/*
 * Wraps value reading and closing for one registry key, with a null m_key meaning nothing to
 * close.
 */
#include "Common/Initial/RegKey.h"

#include <cstring>

LONG SRegKey::QueryDword(LPCWSTR name, DWORD* value) const {
    if (!value) return ERROR_INVALID_PARAMETER;
    BYTE data[sizeof(DWORD)] = {};
    DWORD size = sizeof(data);
    DWORD type = REG_NONE;
    const LONG result = RegQueryValueExW(m_key, name, nullptr, &type, data, &size);
    // The zeroed buffer fills up a shorter value: the two bytes 05 01 read as 0x0105.
    if (result == ERROR_SUCCESS) std::memcpy(value, data, sizeof(data));
    return result;
}

void SRegKey::Close() {
    if (m_key) {
        RegCloseKey(m_key);
        m_key = nullptr;
    }
}
