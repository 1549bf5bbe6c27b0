/*
 * Builds a small version block for the running program and answers queries on it.
 * GetFileVersionInfoSizeW gives the size to allocate, GetFileVersionInfoW fills the caller's
 * buffer, and VerQueryValueW returns pointers into that buffer, so the buffer must outlive the
 * answers. A magic number at the front ties the last step to the second.
 */
#include "Platform/win/WinVersion.h"

#include <cstring>
#include <string>

#include "Platform/win/WinModule.h"

#ifndef TALVONEX_FILE_VERSION
// Used when the build defines no version.
#define TALVONEX_FILE_VERSION "0, 0, 0, 0"
#endif

namespace {

constexpr DWORD VERSION_MAGIC = 0x56455253;  // "VERS"
constexpr WORD VERSION_LANGUAGE = 0x0411;
constexpr WORD VERSION_CODE_PAGE = 1200;
constexpr size_t VERSION_TEXT_CHARS = 32;

struct SVersionBlock {
    DWORD magic;
    WORD translation[2];
    WCHAR fileVersion[VERSION_TEXT_CHARS];
};

// The path must match the module path exactly, case included. A length of 1024 or more means the
// name did not fit, and counts as no match.
bool InrIsProgram(LPCWSTR path) {
    if (!path) return false;
    WCHAR module[1024];
    const DWORD n = GetModuleFileNameW(nullptr, module, 1024);
    if (n == 0 || n >= 1024) return false;
    return std::u16string_view(module, n) == std::u16string_view(path);
}

// Folds ASCII letters only, which is enough for the fixed query names it is compared with.
std::u16string InrFold(std::u16string_view text) {
    std::u16string folded(text);
    for (auto& c : folded) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return folded;
}

}  // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR path, DWORD* handle) {
    if (handle) *handle = 0;
    if (!InrIsProgram(path)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    return sizeof(SVersionBlock);
}

BOOL GetFileVersionInfoW(LPCWSTR path, DWORD /*handle*/, DWORD size, void* data) {
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!InrIsProgram(path)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    if (size < sizeof(SVersionBlock)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    SVersionBlock block{};
    block.magic = VERSION_MAGIC;
    block.translation[0] = VERSION_LANGUAGE;
    block.translation[1] = VERSION_CODE_PAGE;
    const char* text = TALVONEX_FILE_VERSION;
    // Stops at 31 characters; the zeroed block supplies the terminator.
    for (size_t i = 0; text[i] && i + 1 < VERSION_TEXT_CHARS; ++i)
        block.fileVersion[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
    std::memcpy(data, &block, sizeof(block));
    return TRUE;
}

BOOL VerQueryValueW(const void* blockData, LPCWSTR subBlock, void** buffer, UINT* length) {
    if (!blockData || !subBlock || !buffer || !length) return FALSE;
    // The caller's block may be unaligned: check its magic by copy, then point into it.
    DWORD magic = 0;
    std::memcpy(&magic, blockData, sizeof(magic));
    if (magic != VERSION_MAGIC) return FALSE;
    auto* block = static_cast<SVersionBlock*>(const_cast<void*>(blockData));
    const std::u16string query = InrFold(subBlock);
    // This length is in bytes, 4 for the two WORDs, while the text below counts characters with
    // the terminator: "0, 0, 0, 0" gives 11.
    if (query == u"\\varfileinfo\\translation") {
        *buffer = block->translation;
        *length = sizeof(block->translation);
        return TRUE;
    }
    // The key spells the language and code page in hex: 1200 is 04b0. It must change together with
    // VERSION_LANGUAGE and VERSION_CODE_PAGE.
    if (query == u"\\stringfileinfo\\041104b0\\fileversion") {
        *buffer = block->fileVersion;
        *length = static_cast<UINT>(std::char_traits<char16_t>::length(block->fileVersion) + 1);
        return TRUE;
    }
    return FALSE;
}
