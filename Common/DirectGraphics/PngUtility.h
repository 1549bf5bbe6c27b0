// PNG pictures that lie in open files into system-memory surfaces and textures, a job that loads a
// list of PNG archive entries into textures one after the other, and surfaces written out as PNG.
//
// A picture starts at the handle's position when the load begins and is written into the
// target's top-left corner; the rest of the target keeps its pixels. With create, a target of
// the wrong size or format is made anew (a surface of the picture's size, a texture of the
// smallest power of two holding it); one of the right size and format is kept. Without create
// the picture must fit (else 0x8007000D, nothing written). A load that had to make its target
// and failed releases it.
#pragma once

#include <atomic>

#include <vector>

#include "Common/Utilitys/Pim004Utility.h"
#include "Lib/app/ThreadWorker.h"
#include "Lib/user/vyk/PngLoader.h"

class CSurface;
class CSTexture;

HRESULT LoadPngToSurface(CSurface* surface, DWORD* sizeOut, HANDLE file, INT format, bool create,
                         IPngLoader* loader, DecodeCancelCallback cancel, void* user);
HRESULT LoadPngToSurfaceChecked(CSurface* surface, DWORD* sizeOut, HANDLE file, const WCHAR* name, INT format,
                                bool create, DecodeCancelCallback cancel, void* user);
HRESULT LoadPngToTexture(CSTexture* texture, DWORD* sizeOut, HANDLE file, INT format, bool create,
                         IPngLoader* loader, DecodeCancelCallback cancel, void* user);
HRESULT LoadPngToTextureChecked(CSTexture* texture, DWORD* sizeOut, HANDLE file, const WCHAR* name,
                                INT format, bool create, DecodeCancelCallback cancel, void* user);

// Writes the rectangle (clipped to the surface; null: all of it) as an opaque RGBA PNG at the
// file's position. An empty rectangle: 0x8007000D.
HRESULT WriteSurfaceAsPng(HANDLE file, CSurface* surface, const RECT* rect);

// The PNG writer's write callback over the write context's file: 0, or 11 (logged) when a byte
// was not written.
DWORD PngFileWrite(const void* data, DWORD length, DWORD mode, void* context);

struct SPngSetRequest {
    WCHAR archiveName[MAX_PATH + 1];
    WCHAR entryName[MAX_PATH + 1];
    CSTexture* texture;
    DWORD* sizeOut;
    bool create;
};

// Loads every request's entry in the default texture format, in order. r1 0 when all loaded; 2
// when cancelled (the requests before it stay loaded); 13 with r2 0x8007049C when any failed
// (the others still load, the log names each entry that failed).
class CThreadJob_LoadPngSetForSTexture : public IThreadJob {
public:
    CThreadJob_LoadPngSetForSTexture() = default;
    ~CThreadJob_LoadPngSetForSTexture() override = default;

    // Before the job is posted. E_INVALIDARG for a missing or empty name or texture; a name
    // longer than its field 0x8007007A; nothing added on a failure.
    HRESULT AddRequest(const WCHAR* archiveName, const WCHAR* entryName, CSTexture* texture, DWORD* sizeOut,
                       bool create);
    DWORD Run(IThreadJobHandlerInterface* handler) override;
    void Cancel() override { std::atomic_ref<BYTE>(m_Cancel).store(1, std::memory_order_relaxed); }
    // "count=%u".
    HRESULT Describe(WCHAR* buffer, int count) override;

private:
    HRESULT InrRun();

    BYTE m_Cancel = 0;  // set by the owner while the worker polls it: atomic access only
    std::vector<SPngSetRequest> m_Requests;
};
