// The window skins of the message windows, loaded once by a job on the job worker at start-up
// and released at shutdown. Main thread.
//
// The skin database is not built yet: the job loads nothing and marks the skins loaded.
#pragma once

#include "Platform/win/WinError.h"

namespace AdvWindow {

// Posts the loading job with a boost after 1000 ms and stores its id; S_OK without posting when
// the skins are loaded. E_INVALIDARG for a null id; a refused post is E_FAIL.
HRESULT StartSkinInit(DWORD* jobId);
void ReleaseSkins();
bool IsSkinInitialized();

}  // namespace AdvWindow
