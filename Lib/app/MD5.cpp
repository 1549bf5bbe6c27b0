/*
 * Computes the MD5 digest of data that arrives in pieces, and reads a digest from hexadecimal
 * text. Init sets the start state, Update compresses whole 64-byte blocks and keeps an incomplete
 * one in m_buffer, and Final pads a copy of the object to produce the digest. Init must come
 * before the first Update and again before each new message.
 */
#include "Lib/app/MD5.h"

#include <bit>
#include <cstring>
#include <utility>

namespace {

// Rotation counts, one row for each round of 16 steps.
constexpr DWORD kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                              5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                              4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                              6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// floor(abs(sin(i + 1)) * 2^32)
constexpr DWORD kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// n must be 1 to 31, as a shift by 32 is undefined; the table holds 4 to 23. Example: 0x80000001
// rotated by 4 gives 0x18.
constexpr DWORD Rotl(DWORD v, DWORD n) {
    return (v << n) | (v >> (32 - n));
}

int HexValue(WCHAR c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

// The zeroed state is not MD5's start state, which only Init sets.
CMD5::CMD5() : m_state{}, m_buffer{}, m_waiting(0), m_total(0) {}

void CMD5::Init() {
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    std::memset(m_buffer, 0, sizeof m_buffer);
    m_waiting = 0;
    m_total = 0;
}

namespace {

// One of the 64 steps, everything it picks known at compile time: the steps unrolled carry no
// branch and no loop test, which the block's cost is otherwise mostly made of. Inlined whole into
// the block, so that the words and state are its locals (a checked build then checks no pointer).
template <int I>
[[gnu::always_inline]] inline void Step(DWORD& a, DWORD& b, DWORD& c, DWORD& d, const DWORD* x) {
    DWORD f;
    int g;
    // Each round mixes b, c and d by its own function and reads the 16 words in its own order.
    // Step 17 takes word (5 * 17 + 1) % 16 = 6, step 50 word 350 % 16 = 14.
    if constexpr (I < 16) {
        f = (b & c) | (~b & d);
        g = I;
    } else if constexpr (I < 32) {
        f = (d & b) | (~d & c);
        g = (5 * I + 1) % 16;
    } else if constexpr (I < 48) {
        f = b ^ c ^ d;
        g = (3 * I + 5) % 16;
    } else {
        f = c ^ (b | ~d);
        g = (7 * I) % 16;
    }
    // The sums wrap modulo 2^32, as MD5 requires. The four values then move one place on, so that
    // every step can be called with the same argument order.
    const DWORD next = b + Rotl(a + f + kSine[I] + x[g], kShift[I]);
    a = d;
    d = c;
    c = b;
    b = next;
}

// The comma fold runs the steps strictly from left to right, which matters because each one uses
// the result of the one before.
template <size_t... I>
[[gnu::always_inline]] inline void Steps(DWORD& a, DWORD& b, DWORD& c, DWORD& d, const DWORD* x,
                                         std::index_sequence<I...>) {
    (Step<static_cast<int>(I)>(a, b, c, d, x), ...);
}

// Bytes 78 56 34 12 give the word 0x12345678. The casts come before the shifts, so that a high
// byte is not shifted into the sign bit of an int.
template <size_t... I>
[[gnu::always_inline]] inline void LoadWords(DWORD* x, const BYTE* block, std::index_sequence<I...>) {
    ((x[I] = static_cast<DWORD>(block[I * 4]) | static_cast<DWORD>(block[I * 4 + 1]) << 8 |
             static_cast<DWORD>(block[I * 4 + 2]) << 16 | static_cast<DWORD>(block[I * 4 + 3]) << 24),
     ...);
}

}  // namespace

void CMD5::InrCompress(const BYTE* block) {
    DWORD x[16];
    // On a little-endian machine the words are the block's bytes: one copy, checked once in a
    // checked build, where 64 single-byte loads would each be checked.
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(x, block, sizeof x);
    else
        LoadWords(x, block, std::make_index_sequence<16>());
    DWORD a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    Steps(a, b, c, d, x, std::make_index_sequence<64>());
    // Adding to the old state, instead of replacing it, chains this block to all earlier ones.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

// With a null rest, an incomplete last block is kept for the next call. Otherwise its length goes
// to *rest and it is not counted, so the caller must supply those bytes again: 150 bytes on an
// empty buffer compress 128 and report 22.
bool CMD5::Update(const void* data, DWORD length, DWORD* rest) {
    if (!data) return false;
    // Subtracting avoids an overflow in the test itself. A refused call changes nothing.
    if (length > 0xFFFFFFFFu - m_total) return false;
    m_total += length;
    const auto* p = static_cast<const BYTE*>(data);
    if (m_waiting > 0) {
        // Fills up the kept block first: with 60 bytes waiting and 10 given, 4 complete it and 6
        // go on below.
        const DWORD take = length < 64 - m_waiting ? length : 64 - m_waiting;
        std::memcpy(m_buffer + m_waiting, p, take);
        m_waiting += take;
        p += take;
        length -= take;
        if (m_waiting < 64) return true;
        InrCompress(m_buffer);
        m_waiting = 0;
    }
    for (; length >= 64; p += 64, length -= 64)
        InrCompress(p);
    if (rest) {
        *rest = length;
        m_total -= length;
    } else if (length > 0) {
        // The buffer is empty here and fewer than 64 bytes are left, so they fit at its start.
        std::memcpy(m_buffer, p, length);
        m_waiting = length;
    }
    return true;
}

// Works on a copy, so that Update may go on afterwards and a second call gives the same digest.
bool CMD5::Final(BYTE digest[MD5_DIGEST_SIZE]) const {
    if (!digest) return false;
    CMD5 copy(*this);
    // Widened first, because the bit count of a large message does not fit 32 bits.
    const unsigned long long bits = static_cast<unsigned long long>(m_total) * 8;
    BYTE tail[128] = {};
    std::memcpy(tail, m_buffer, m_waiting);
    tail[m_waiting] = 0x80;
    // The 0x80 mark and the 8-byte length need 9 bytes: 55 waiting bytes just fill one block, 56
    // need a second.
    const DWORD size = m_waiting < 56 ? 64 : 128;
    for (int i = 0; i < 8; ++i)
        tail[size - 8 + i] = static_cast<BYTE>(bits >> (8 * i));
    for (DWORD off = 0; off < size; off += 64)
        copy.InrCompress(tail + off);
    // Each state word is written low byte first, so 0x67452301 becomes 01 23 45 67.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            digest[i * 4 + j] = static_cast<BYTE>(copy.m_state[i] >> (8 * j));
    }
    return true;
}

// Reads exactly 32 digits of either case and ignores what follows them. On a bad digit the bytes
// already read stay in the digest and the rest are zero.
HRESULT MD5FromHex(BYTE digest[MD5_DIGEST_SIZE], const WCHAR* text) {
    if (!digest || !text) return E_INVALIDARG;
    std::memset(digest, 0, MD5_DIGEST_SIZE);
    for (DWORD i = 0; i < MD5_DIGEST_SIZE; ++i) {
        // The terminator of a short text is a bad character too, so nothing past it is read.
        const int high = HexValue(text[i * 2]);
        if (high < 0) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
        const int low = HexValue(text[i * 2 + 1]);
        if (low < 0) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
        digest[i] = static_cast<BYTE>(high << 4 | low);
    }
    return S_OK;
}
