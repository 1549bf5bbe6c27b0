/*
 * Turns texts and key material into repeatable byte sequences and XORs such keys over data. An
 * FNV-1a hash condenses the input to 32 bits, which either give lengths directly or seed a
 * xorshift generator that supplies the key bytes. Nothing is kept between calls, so equal inputs
 * give equal keys; changing a constant or a shift would make existing containers unreadable.
 */
#include "Lib/user/vyk/VykKeys.h"

#include <cstring>
#include <string>

namespace {

// FNV-1a, so that every byte of the input moves every bit of the result.
DWORD Fnv1a(const BYTE* data, size_t length, DWORD basis) {
    DWORD h = basis;
    for (size_t i = 0; i < length; ++i) {
        h ^= data[i];
        h *= 0x01000193u;
    }
    return h;
}

// Separate bases let the same material give different hashes for fillers and index key.
constexpr DWORD kTextBasis = 0x811C9DC5u;
constexpr DWORD kFillerBasis = 0x5BD1E995u;
constexpr DWORD kIndexBasis = 0x27D4EB2Fu;

// A small counter-free generator (xorshift32) with its seed kept away from 0.
class CKeyStream {
public:
    // A zero state would stay zero through every shift and yield only zero bytes.
    explicit CKeyStream(DWORD seed) : m_state(seed ? seed : 0x9E3779B9u) {}
    BYTE Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return static_cast<BYTE>(m_state >> 11);
    }

private:
    DWORD m_state;
};

}  // namespace

DWORD MakeVykKeyBlock(const char* text, void* buffer) {
    if (!text || !*text) return 0;
    const size_t n = std::strlen(text);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(text);
    const DWORD h = Fnv1a(bytes, n, kTextBasis);
    // Folds the four hash bytes into one: 0x12345678 gives 0x08, hence a length of 72.
    const DWORD length = VYK_KEY_BLOCK_MIN + ((h ^ (h >> 8) ^ (h >> 16) ^ (h >> 24)) & 0xFF);
    if (buffer) {
        BYTE* out = static_cast<BYTE*>(buffer);
        CKeyStream stream(h);
        // Stops one short to leave room for the closing zero; the text repeats as often as needed.
        for (DWORD i = 0; i + 1 < length; ++i)
            out[i] = static_cast<BYTE>(stream.Next() ^ bytes[i % n]);
        out[length - 1] = 0;
    }
    return length;
}

std::vector<BYTE> VykKeyBlock(const char* text) {
    std::vector<BYTE> key(MakeVykKeyBlock(text, nullptr));
    if (!key.empty()) MakeVykKeyBlock(text, key.data());
    return key;
}

std::vector<BYTE> VykOwnerKey(const BYTE* ownerBlock, size_t size) {
    const char* text = reinterpret_cast<const char*>(ownerBlock);
    // The bounded copy supplies the terminator that a completely filled owner block lacks.
    return VykKeyBlock(std::string(text, strnlen(text, size)).c_str());
}

void DeriveVykFillerLengths(const void* material, DWORD length, DWORD* before, DWORD* after) {
    // Hash 0x12345678 gives 120 before and 52 after.
    const DWORD h = Fnv1a(static_cast<const BYTE*>(material), length, kFillerBasis);
    *before = h % (VYK_FILLER_MAX + 1);
    *after = (h >> 16) % (VYK_FILLER_MAX + 1);
}

void MakeVykIndexKey(const void* material, DWORD length, DWORD count, BYTE* out) {
    // Mixing in the count changes the whole key, not just its length.
    const DWORD h = Fnv1a(static_cast<const BYTE*>(material), length, kIndexBasis) ^ (count * 0x9E3779B1u);
    CKeyStream stream(h);
    const size_t n = static_cast<size_t>(count) * 4;
    for (size_t i = 0; i < n; ++i)
        out[i] = stream.Next();
}

void VykScramble(BYTE* data, size_t length, ULONGLONG position, const BYTE* key, size_t keyLength) {
    // One key byte would make the period 0 and the modulo below a division by zero.
    if (!data || !key || keyLength < 2) return;
    // Runs up to the key's wrap-around, each a plain loop the compiler vectorises.
    const size_t period = keyLength - 1;
    // Starting from the absolute position lets data be processed in pieces: with 72 key bytes,
    // position 150 starts at key byte 8 and the first run covers at most 63 bytes.
    size_t k = static_cast<size_t>(position % period);
    while (length) {
        const size_t run = length < period - k ? length : period - k;
        const BYTE* from = key + k;
        for (size_t i = 0; i < run; ++i)
            data[i] ^= from[i];
        data += run;
        length -= run;
        k = 0;
    }
}
