// MD5 digests (RFC 1321) of whole files and of data fed in pieces. A digest covers at most
// 4 GiB - 1 bytes; a digest is 16 bytes in the RFC's byte order.
#pragma once

#include "Platform/win/WinError.h"

constexpr DWORD MD5_DIGEST_SIZE = 16;
constexpr DWORD MD5_TEXT_CHARS = 32;  // hexadecimal digits of a digest text

class CMD5 {
public:
    // A cleared context; a digest starts with Init.
    CMD5();
    virtual ~CMD5() = default;

    void Init();

    // Without `rest`, takes every byte (an incomplete block waits in the buffer). With `rest`,
    // completes a waiting block, then takes whole 64-byte blocks only and hands back in *rest
    // the number of bytes it did not take, which the caller offers again later; when a waiting
    // block is not completed by the new bytes, they are buffered and *rest is not written.
    // False (nothing taken) for null data or when the total would pass 0xFFFFFFFF bytes.
    bool Update(const void* data, DWORD length, DWORD* rest = nullptr);

    // The digest of the data so far; the context is unchanged, so the digest can go on.
    bool Final(BYTE digest[MD5_DIGEST_SIZE]) const;

private:
    void InrCompress(const BYTE* block);

    DWORD m_state[4];
    BYTE m_buffer[64];
    DWORD m_waiting;  // bytes in m_buffer
    DWORD m_total;    // bytes taken so far
};

// Reads exactly 32 hexadecimal digits (either case, high half first) into 16 bytes; nothing
// after them is read. A character outside 0-9, a-f, A-F gives 0x8007000D with the output
// holding the bytes before it (the rest zero); a null argument gives E_INVALIDARG.
HRESULT MD5FromHex(BYTE digest[MD5_DIGEST_SIZE], const WCHAR* text);
