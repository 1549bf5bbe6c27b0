// The shared resources of the message and query dialogs: loaded by the start-up job, copied into
// video memory on the main thread once it has finished, released at shutdown.
//
// The dialogs are not built yet: loading marks the resources loaded and holds no texture.
#pragma once

#include "Platform/win/WinError.h"

constexpr HRESULT E_DIALOG_NOT_LOADED = MakeHr(0x80040203);

// On the job worker thread.
HRESULT InitDialogResources();
HRESULT InitQueryDialogResources();
// Main thread; E_DIALOG_NOT_LOADED before InitDialogResources.
HRESULT UploadDialogTextures();
void ReleaseDialogTextures();
