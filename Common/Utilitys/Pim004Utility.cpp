/*
 * Opens image containers in two keyed steps and turns the library's result numbers into HRESULTs.
 * Pim004OpenContainer opens the handle with a key block such as Pim004KeyFromFileName makes, reads
 * the header, checks its owner text, and derives the data key from that same owner block. The
 * order matters: the owner bytes are there only after the header has been read, and a failure
 * after a successful open closes the loader again.
 */
#include "Common/Utilitys/Pim004Utility.h"

#include <atomic>
#include <cstring>
#include <iterator>
#include <string>

#include "Lib/app/Log.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinString.h"

namespace {

// Indexed by the result number itself, so inserting or dropping an entry shifts the meaning of
// those after it. Cancellation (20) keeps an HRESULT of its own, apart from the failures.
constexpr HRESULT kErrorTable[43] = {
    S_OK,                // 0
    E_FAIL,              // 1
    E_OUTOFMEMORY,       // 2
    E_FAIL,              // 3
    E_INVALIDARG,        // 4
    MakeHr(0x8007000D),  // 5
    MakeHr(0x8007006E),  // 6
    HR_IMAGE_CORRUPT,    // 7
    HR_IMAGE_CORRUPT,    // 8
    HR_IMAGE_CORRUPT,    // 9
    MakeHr(0x8007001E),  // 10
    MakeHr(0x8007001D),  // 11
    E_FAIL,              // 12
    E_FAIL,              // 13
    E_FAIL,              // 14
    E_FAIL,              // 15
    MakeHr(0x80040203),  // 16
    HR_IMAGE_CORRUPT,    // 17
    E_FAIL,              // 18
    HR_IMAGE_CORRUPT,    // 19
    HR_IMAGE_CANCELLED,  // 20
    MakeHr(0x80070019),  // 21
    E_FAIL,              // 22
    E_FAIL,              // 23
    HR_IMAGE_CORRUPT,    // 24
    E_FAIL,              // 25
    HR_IMAGE_CORRUPT,    // 26
    E_FAIL,              // 27
    E_FAIL,              // 28
    E_FAIL,              // 29
    HR_IMAGE_CORRUPT,    // 30
    HR_IMAGE_CORRUPT,    // 31
    HR_IMAGE_CORRUPT,    // 32
    E_FAIL,              // 33
    HR_IMAGE_CORRUPT,    // 34
    HR_IMAGE_CORRUPT,    // 35
    HR_IMAGE_CORRUPT,    // 36
    E_FAIL,              // 37
    E_NOTIMPL,           // 38
    E_ACCESSDENIED,      // 39
    MakeHr(0x80070020),  // 40
    MakeHr(0x80070002),  // 41
    MakeHr(0x80070003),  // 42
};

}  // namespace

HRESULT Pim004ErrorToHResult(DWORD error) {
    return error < std::size(kErrorTable) ? kErrorTable[error] : E_FAIL;
}

bool Pim004CheckOwnerTag(const BYTE* ownerBlock) {
    if (ownerBlock) {
        const char* text = reinterpret_cast<const char*>(ownerBlock);
        // strnlen stops at the end of the block, so a block without a terminator gives
        // VYK_OWNER_SIZE and fails the next test.
        const size_t length = strnlen(text, VYK_OWNER_SIZE);
        if (length < VYK_OWNER_SIZE) {
            for (const char* owner : VYK_OWNER_TEXTS) {
                if (std::strlen(owner) == length && std::memcmp(owner, text, length) == 0) return true;
            }
        }
    }
    Log(SRC_LOC, LOG_ERROR, u"error : owner");
    return false;
}

DWORD Pim004KeyFromFileName(const WCHAR* path, BYTE* out) {
    if (!path || !out) return 0;
    std::u16string_view whole(path);
    // A '/' counts only when the path has no '\' at all: "a\b/c" gives "b/c".
    size_t cut = whole.find_last_of(u'\\');
    if (cut == std::u16string_view::npos) cut = whole.find_last_of(u'/');
    std::u16string name(cut == std::u16string_view::npos ? whole : whole.substr(cut + 1));
    if (name.size() > MAX_PATH - 1) name.resize(MAX_PATH - 1);
    // Lower-cased as the writer of the containers lower-cases their names.
    CharLowerBuffW(name.data(), static_cast<DWORD>(name.size()));
    std::string text = Platform::Utf16ToCp932(name);
    // Cut after the conversion, because a cp932 character may take two bytes; the text and its
    // terminator then stay within VYK_KEY_MATERIAL_MAX bytes.
    if (text.size() >= VYK_KEY_MATERIAL_MAX) text.resize(VYK_KEY_MATERIAL_MAX - 1);
    return MakeVykKeyBlock(text.c_str(), out);
}

BOOL IsCancelFlagSet(void* flag) {
    // The atomic view lets a plain byte be polled while another thread sets it, provided that the
    // other side writes atomically too. Relaxed order is enough for the flag alone and publishes
    // no other data. A null flag reads as not cancelled.
    return flag ? std::atomic_ref<BYTE>(*static_cast<BYTE*>(flag)).load(std::memory_order_relaxed) : 0;
}

HRESULT Pim004OpenContainer(IPim004Loader* loader, const SPim004Open& open) {
    if (!loader) return LogAndPass(SRC_LOC, E_INVALIDARG);
    const DWORD opened = open.start
                             ? loader->OpenHandleAt(open.file, *open.start, open.keyMaterial, open.keyLength)
                             : loader->OpenHandle(open.file, open.keyMaterial, open.keyLength);
    if (opened) return LogHr(Pim004ErrorToHResult(opened), SRC_LOC, LOG_ERROR, u"error : gr=%u", opened);
    SPim004Header header{};
    header.size = sizeof header;
    const DWORD got = loader->GetHeader(&header);
    HRESULT hr = S_OK;
    // Without checkHeader a failure is passed over here, and the owner check decides on what the
    // header then holds.
    if (got && open.checkHeader) {
        hr = LogHr(Pim004ErrorToHResult(got), SRC_LOC, LOG_ERROR, u"error : gr=%u", got);
    } else if (!Pim004CheckOwnerTag(header.owner)) {
        hr = LogAndPass(SRC_LOC, open.ownerFailure);
    } else {
        const std::vector<BYTE> key = VykOwnerKey(header.owner, sizeof header.owner);
        const DWORD set = loader->SetKeyData(key.data(), static_cast<DWORD>(key.size()));
        if (set) hr = LogHr(Pim004ErrorToHResult(set), SRC_LOC, LOG_ERROR, u"error : gr=%u", set);
    }
    if (FAILED(hr)) loader->Close();
    return hr;
}
