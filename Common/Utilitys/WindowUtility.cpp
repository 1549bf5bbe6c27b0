#include "Common/Utilitys/WindowUtility.h"

#include <cstring>
#include <new>
#include <vector>

#include "Common/Utilitys/StringUtility.h"
#include "Lib/app/Log.h"
#include "Platform/win/DisplayDevices.h"
#include "Platform/win/WinVersion.h"

DWORD GetExeFileVersion(const WCHAR* path) {
    if (!path) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return EXE_FILE_VERSION_ERROR;
    }
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (size == 0) return EXE_FILE_VERSION_ERROR;
    std::vector<BYTE> block;
    try {
        block.resize(size);
    } catch (const std::bad_alloc&) {
        return EXE_FILE_VERSION_ERROR;
    }
    if (!GetFileVersionInfoW(path, handle, size, block.data())) return EXE_FILE_VERSION_ERROR;

    void* found = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &found, &length) ||
        length < 2 * sizeof(WORD)) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return EXE_FILE_VERSION_ERROR;
    }
    WORD translation[2];
    std::memcpy(translation, found, sizeof(translation));
    const std::u16string language = Platform::Format(u"%04x%04x", translation[0], translation[1]);
    const std::u16string query = Platform::Format(u"\\StringFileInfo\\%s\\%s", language, u"FileVersion");
    if (!VerQueryValueW(block.data(), query.c_str(), &found, &length) || length == 0) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return EXE_FILE_VERSION_ERROR;
    }
    // The length counts characters; the text need not be terminated within it.
    std::u16string text(length, u'\0');
    std::memcpy(text.data(), found, length * sizeof(WCHAR));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));

    DWORD numbers[4] = {};
    if (!ParseNumberList(text.c_str(), 4, numbers)) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return EXE_FILE_VERSION_ERROR;
    }
    for (const DWORD number : numbers) {
        if (number > 255) {
            Log(SRC_LOC, LOG_ERROR, u"error");
            return EXE_FILE_VERSION_ERROR;
        }
    }
    return (numbers[0] << 24) | (numbers[1] << 16) | (numbers[2] << 8) | numbers[3];
}

void GetVideoSpecText(std::u16string& text) {
    text.clear();
    std::vector<std::u16string> displays;
    if (FAILED(Platform::QueryDisplayDevices(&displays))) displays.clear();
    if (displays.empty()) {
        text = u"取得できませんでした";
        return;
    }
    for (const auto& display : displays)
        text += Platform::Format(u"%s\n", display);
}
