// The glue between the image library and the engine: its result numbers as HRESULTs, the owner
// texts that the game's vyk containers carry, the open-time key of a container file, and the
// opening of a container with both of its keys.
#pragma once

#include "Lib/user/vyk/VykKeys.h"
#include "Lib/user/vyk/VykLoader.h"
#include "Platform/win/WinError.h"

constexpr HRESULT HR_IMAGE_CORRUPT = MakeHr(0x8007049C);
constexpr HRESULT HR_IMAGE_CANCELLED = MakeHr(0x800704C7);
constexpr HRESULT HR_IMAGE_INVALID_DATA = MakeHr(0x8007000D);

// The HRESULT of an image-library result number; E_FAIL for a number above 42.
HRESULT Pim004ErrorToHResult(DWORD error);

// True when the zero-terminated cp932 text in the 64-byte owner block is one of the game's owner
// texts (a block without a terminator is no text); false with an error log otherwise.
bool Pim004CheckOwnerTag(const BYTE* ownerBlock);

// The open-time key block of a container file: its name after the last '\' (else '/'), at most
// 259 characters, lower-cased and in cp932. Writes at most VYK_KEY_MATERIAL_MAX bytes; answers
// the block's length (0 for a null or empty name).
DWORD Pim004KeyFromFileName(const WCHAR* path, BYTE* out);

// The cancel callback of the decoders over a byte flag: its value.
BOOL IsCancelFlagSet(void* flag);

// How a container is opened.
struct SPim004Open {
    HANDLE file;
    const void* keyMaterial;  // the open-time key block
    DWORD keyLength;
    // Null: the container starts where the handle stands and the loader moves it. Otherwise the
    // container starts there and the loader reads at offsets of its own (OpenHandleAt).
    const ULONGLONG* start = nullptr;
    HRESULT ownerFailure = E_FAIL;  // the answer when the owner text is not the game's
    bool checkHeader = false;       // a failing GetHeader is returned rather than passed over
};

// Opens the container, checks its owner text and sets its data key. Failures are logged; the
// loader is closed again after one.
HRESULT Pim004OpenContainer(IPim004Loader* loader, const SPim004Open& open);
