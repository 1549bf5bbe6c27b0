// A Direct3D device that passes every call on to a real one and records the calls that set state,
// change targets and draw, one line each ("SetRenderState 8 2", "DrawIndexedPrimitive 4 0 0 24 0 12").
// A test can make the n-th call of a kind fail without reaching the real device.
#pragma once

#include <string>
#include <vector>

#include "Platform/gfx/D3D9.h"

namespace TestSupport {

// Stands between the code under test and a real device, so a test can see what was sent and have
// one chosen call answer failure. Apart from the reference counting, the overrides written out in
// the class go straight to m_inner: they leave no line in calls, and a failure asked for with
// FailCall cannot touch them. For a recorded call, Record takes the text and tells whether the
// call is to fail instead of going on. The getters written out here answer from the real device,
// not from the recorded lines.
class CRecordingDevice final : public IDirect3DDevice9 {
public:
    // Keeps the pointer without taking a reference, so the caller still owns the real device and
    // must keep it alive while this object is used.
    explicit CRecordingDevice(IDirect3DDevice9* inner) : m_inner(inner) {}
    ~CRecordingDevice() = default;
    CRecordingDevice(const CRecordingDevice&) = delete;
    CRecordingDevice& operator=(const CRecordingDevice&) = delete;

    // Open to the test, which can clear it between two phases to look at the lines of the second
    // alone.
    std::vector<std::string> calls;

    // The n-th call (from 1, counted from now) whose line starts with prefix answers failure.
    void FailCall(const std::string& prefix, int nth, HRESULT failure);
    // The lines that start with the prefix.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;

    // No count is kept: AddRef and Release leave the real device's count alone, and a Release
    // never destroys anything, so the recorder can stand on the stack and lives as long as its
    // declaration says.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // Asks the real device, so FailCall cannot imitate a lost device here.
    HRESULT TestCooperativeLevel() override { return m_inner->TestCooperativeLevel(); }
    UINT GetAvailableTextureMem() override { return m_inner->GetAvailableTextureMem(); }
    HRESULT GetDirect3D(IDirect3D9** d3d) override { return m_inner->GetDirect3D(d3d); }
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override { return m_inner->GetDeviceCaps(caps); }
    HRESULT SetDialogBoxMode(BOOL enable) override { return m_inner->SetDialogBoxMode(enable); }
    // The lines and a pending failure stay as they are across a reset, since only the real device
    // is told.
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override { return m_inner->Reset(params); }
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const RGNDATA* dirty) override {
        return m_inner->Present(source, dest, window, dirty);
    }
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;
    // The texture comes from the real device unwrapped, as do the surfaces and buffers created
    // below, so it can be handed back to that device as it is.
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* shared) override {
        return m_inner->CreateTexture(width, height, levels, usage, format, pool, texture, shared);
    }
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                               DWORD quality, BOOL lockable, IDirect3DSurface9** surface, HANDLE* shared) override {
        return m_inner->CreateRenderTarget(width, height, format, multiSample, quality, lockable, surface, shared);
    }
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      DWORD quality, BOOL discard, IDirect3DSurface9** surface,
                                      HANDLE* shared) override {
        return m_inner->CreateDepthStencilSurface(width, height, format, multiSample, quality, discard, surface,
                                                  shared);
    }
    HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) override {
        return m_inner->UpdateTexture(source, dest);
    }
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
    // Changes pixels without leaving a line, so a test that looks for clears and draws in calls
    // does not see a fill.
    HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override {
        return m_inner->ColorFill(surface, rect, color);
    }
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* shared) override {
        return m_inner->CreateOffscreenPlainSurface(width, height, format, pool, surface, shared);
    }
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    // After a set call that was made to fail, this still answers the target from before, because
    // the failing call never reached the real device.
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override {
        return m_inner->GetRenderTarget(index, surface);
    }
    // Changes the depth surface unrecorded: a line for the colour target says nothing about which
    // depth surface is bound.
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override {
        return m_inner->SetDepthStencilSurface(surface);
    }
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override {
        return m_inner->GetDepthStencilSurface(surface);
    }
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override {
        return m_inner->GetTransform(state, matrix);
    }
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override { return m_inner->GetViewport(viewport); }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    // If "SetRenderState 8 2" is made to fail, reading state 8 gives whatever value it had before.
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override {
        return m_inner->GetRenderState(state, value);
    }
    // The block belongs to the real device, so states it puts back when applied do not pass
    // through here and add no lines.
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** block) override {
        return m_inner->CreateStateBlock(type, block);
    }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override {
        return m_inner->GetTextureStageState(stage, type, value);
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override {
        return m_inner->GetSamplerState(sampler, type, value);
    }
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) override { return m_inner->GetLight(index, light); }
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override { return m_inner->GetLightEnable(index, enable); }
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override { return m_inner->GetMaterial(material); }
    HRESULT SetSoftwareVertexProcessing(BOOL software) override {
        return m_inner->SetSoftwareVertexProcessing(software);
    }
    BOOL GetSoftwareVertexProcessing() override { return m_inner->GetSoftwareVertexProcessing(); }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT count,
                                   const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                   UINT stride) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               HANDLE* shared) override {
        return m_inner->CreateVertexBuffer(length, usage, fvf, pool, buffer, shared);
    }
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, HANDLE* shared) override {
        return m_inner->CreateIndexBuffer(length, usage, format, pool, buffer, shared);
    }
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override {
        return m_inner->CreateVertexDeclaration(elements, declaration);
    }
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                                 UINT startIndex, UINT count) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override { return m_inner->GetFVF(fvf); }
    // Forwarded without a line, so calls does not show when a shader is bound or removed.
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override { return m_inner->SetVertexShader(shader); }

private:
    // Records the line; true when the call is to fail instead (*failure set).
    bool Record(std::string line, HRESULT* failure);

    // Used by the forwarding calls without a check, so it must not be null.
    IDirect3DDevice9* m_inner;
    // Compared as the start of a line, so "SetRenderState 8" fits "SetRenderState 8 2" and also
    // "SetRenderState 80 1"; a space at the end keeps to the one state.
    std::string m_failPrefix;
    // There is one prefix, one countdown and one code, so only a single failure can be pending at
    // a time.
    int m_failCountdown = 0;
    HRESULT m_failure = S_OK;
};

}  // namespace TestSupport
