#include "Common/SaveRecord/PlayerDataFile.h"

#include <string>

#include "Lib/app/CRC.h"
#include "Lib/app/File.h"
#include "Lib/app/Log.h"

namespace {

HRESULT InrLastError(const SSrcLoc* location, const WCHAR* path) {
    HRESULT hr = HResultFromLastError();
    if (SUCCEEDED(hr)) hr = E_FAIL;
    return LogHr(hr, location, LOG_ERROR, u"error : hr=0x%08x, file=\"%s\"", hr, path);
}

}  // namespace

HRESULT WritePlayerDataFile(const WCHAR* path, const std::function<HRESULT(HANDLE file)>& write) {
    if (!path || !write) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const std::u16string temp = std::u16string(path) + PLAYER_DATA_TEMP_SUFFIX;
    HANDLE file = INVALID_HANDLE_VALUE;
    HRESULT hr = OpenFileHandle(&file, temp.c_str(), true, true, true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");

    hr = write(file);
    if (FAILED(hr)) {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    } else if (!FlushFileBuffers(file)) {
        hr = InrLastError(SRC_LOC, temp.c_str());
    }
    CloseHandle(file);
    if (SUCCEEDED(hr) &&
        !MoveFileExW(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        hr = InrLastError(SRC_LOC, path);
    }
    // After a failed replace the temporary file is still there; after a failed folder sync it
    // already has the file's name and nothing is left to remove.
    if (FAILED(hr)) DeleteFileW(temp.c_str());
    return hr;
}
