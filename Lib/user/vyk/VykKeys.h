// The key derivations of vyk containers, shared by the reader and the tool that writes them: a
// key block from a text, the two filler lengths and the index key from the open-time key
// material, and the scrambling itself. Keys are built at run time from public inputs (a file
// name, an owner text): they obscure the layout, they are no secret.
#pragma once

#include <cstddef>
#include <vector>

#include "Platform/win/WinTypes.h"

constexpr DWORD VYK_KEY_BLOCK_MIN = 64;
constexpr DWORD VYK_KEY_BLOCK_MAX = 319;
// Enough for any key block and for every caller's key material.
constexpr DWORD VYK_KEY_MATERIAL_MAX = 1024;
// Filler lengths lie in 0 to this value.
constexpr DWORD VYK_FILLER_MAX = 127;

// The owner texts that the game's containers carry (cp932); the data key is made from the
// owner text. vykpack writes the first unless told otherwise.
constexpr const char* VYK_OWNER_TEXTS[2] = {"Vell", "Talvonex"};

// For a non-empty zero-terminated text, a block of 64 to 319 bytes whose last byte is 0; its
// length is returned, and written to buffer when one is given. A null or empty text gives 0.
DWORD MakeVykKeyBlock(const char* text, void* buffer);

// The same as a vector: empty for a null or empty text.
std::vector<BYTE> VykKeyBlock(const char* text);
// The data key of a container: the key block of the owner text that its header's owner block
// holds up to the first zero (or whole, when it has none).
std::vector<BYTE> VykOwnerKey(const BYTE* ownerBlock, size_t size);

// The filler lengths A (before the offset index) and B (after it) of a container opened with
// this key material (length > 0).
void DeriveVykFillerLengths(const void* material, DWORD length, DWORD* before, DWORD* after);

// The index key of a container of count images: 4 × count bytes into out.
void MakeVykIndexKey(const void* material, DWORD length, DWORD count, BYTE* out);

// XORs each byte with key[p mod (keyLength − 1)], p being the byte's position in the container
// (position for the first). The key's last byte never takes part; a key shorter than two bytes
// leaves the data as it is. Scrambling and descrambling are the same operation.
void VykScramble(BYTE* data, size_t length, ULONGLONG position, const BYTE* key, size_t keyLength);
