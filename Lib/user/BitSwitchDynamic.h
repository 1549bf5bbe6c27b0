// Already-read text flags: for each script file name a growing array of bits, bit n standing for
// message n of that script. Saved as the "SWTC" block:
//   "SWTC", u32 entry count, CRC-16 of those 8 bytes;
//   per entry in name order: the name as 128 bytes of UTF-16 (64 units, zero-padded), u32 byte
//   size, CRC-16 of those 132 bytes; when the size is not 0 the words, CRC-16 of them.
// Names and sizes are held to what the block keeps, so that every block saved loads again.
// Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Platform/win/WinError.h"

constexpr DWORD BIT_SWITCH_MAX_NAME = 64;       // characters of a name, as a block keeps them
constexpr DWORD BIT_SWITCH_MAX_WORDS = 640000;  // words an entry can grow to
constexpr DWORD BIT_SWITCH_MAX_BYTES = BIT_SWITCH_MAX_WORDS * 4;

class CBitSwitchDynamic {
public:
    struct SEntry {
        std::vector<DWORD> words;  // a multiple of 64 words; bit n in word n / 32, LSB first
    };

    CBitSwitchDynamic() = default;
    virtual ~CBitSwitchDynamic() = default;
    CBitSwitchDynamic(const CBitSwitchDynamic&) = delete;
    CBitSwitchDynamic& operator=(const CBitSwitchDynamic&) = delete;

    void Clear();
    // A new entry with no words: E_INVALIDARG for null or more than 64 characters; E_FAIL when
    // the name is present.
    HRESULT AddEntry(const WCHAR* name, SEntry** entry = nullptr);
    // Grows to `words` rounded up to 64 and capped at 640000; E_FAIL when the entry has 640000
    // already; E_OUTOFMEMORY leaves it unchanged.
    HRESULT GrowBits(SEntry* entry, DWORD words);
    // False for a null (logged) or unknown name and beyond the entry's words.
    bool GetBit(const WCHAR* name, DWORD n) const;
    // Adds the entry and grows it as needed. E_INVALIDARG for null or a name AddEntry refuses;
    // E_FAIL beyond bit 20479999.
    HRESULT SetBit(const WCHAR* name, DWORD n);

    // The block at the handle's position, through a duplicate of the handle. Load clears the
    // store first; 0x8007049C for a wrong tag, a CRC, or a size above 640000 words or not a
    // multiple of 64 bytes; the entries read before a failure stay.
    HRESULT Save(HANDLE file) const;
    HRESULT Load(HANDLE file);

    size_t GetEntryCount() const { return m_entries.size(); }

private:
    std::map<std::u16string, SEntry> m_entries;
};
