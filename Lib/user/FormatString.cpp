/*
 * Formats packed arguments into a caller's buffer once its size is checked, then turns the
 * formatter's status into an HRESULT, where anything but Ok or Truncated counts as an invalid
 * argument.
 */
#include "Lib/user/FormatString.h"

HRESULT FormatStringV(WCHAR* buffer, DWORD count, const WCHAR* format, Platform::FormatArgs args) {
    if (!buffer || count == 0 || count > 0x7FFFFFFFu) return E_INVALIDARG;
    const auto result = Platform::FormatToBuffer(buffer, count, format, args);
    switch (result.status) {
        case Platform::FormatStatus::Ok:
            return S_OK;
        case Platform::FormatStatus::Truncated:
            return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        default:
            return E_INVALIDARG;
    }
}
