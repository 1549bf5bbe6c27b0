#include "Common/WindowControl/MessageDialog.h"

#include <atomic>

#include "Lib/app/Log.h"

namespace {

std::atomic<bool> g_loaded{false};

}  // namespace

HRESULT InitDialogResources() {
    g_loaded = true;
    return S_OK;
}

HRESULT InitQueryDialogResources() {
    return S_OK;
}

HRESULT UploadDialogTextures() {
    if (!g_loaded) return LogHr(E_DIALOG_NOT_LOADED, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

void ReleaseDialogTextures() {
    g_loaded = false;
}
