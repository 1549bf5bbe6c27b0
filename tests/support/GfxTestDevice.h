// A headless Direct3D device for tests (HeadlessDevice.h), with helpers that draw pre-transformed quads
// and read pixels.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Platform/gfx/D3D9.h"
#include "tests/support/HeadlessDevice.h"

namespace TestSupport {

// Holds one reference and gives it back at the end.
template <class T>
class CComRef {
public:
    CComRef() = default;
    explicit CComRef(T* p) : m_p(p) {}
    CComRef(const CComRef&) = delete;
    CComRef& operator=(const CComRef&) = delete;
    CComRef(CComRef&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    CComRef& operator=(CComRef&& other) noexcept {
        Reset();
        m_p = std::exchange(other.m_p, nullptr);
        return *this;
    }
    ~CComRef() { Reset(); }
    void Reset() {
        if (m_p) m_p->Release();
        m_p = nullptr;
    }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // For out-parameters: drops what is held.
    T** Out() {
        Reset();
        return &m_p;
    }

private:
    T* m_p = nullptr;
};

// Pre-transformed vertex with one texture-coordinate set (D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1).
struct STestVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
constexpr DWORD kTestVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class CGfxTestDevice {
public:
    explicit CGfxTestDevice(const SGfxDeviceOptions& options = {});
    ~CGfxTestDevice();
    CGfxTestDevice(const CGfxTestDevice&) = delete;
    CGfxTestDevice& operator=(const CGfxTestDevice&) = delete;

    IDirect3D9* D3d() const { return m_d3d; }
    IDirect3DDevice9* Device() const { return m_device; }
    IDirect3DDevice9* operator->() const { return m_device; }
    D3DPRESENT_PARAMETERS& Params() { return m_params; }

    // A default-pool texture of a 32-bit format filled through a system texture and UpdateTexture;
    // pixels are 0xAARRGGBB, row by row.
    CComRef<IDirect3DTexture9> MakeTexture(UINT width, UINT height, D3DFORMAT format,
                                           const std::vector<DWORD>& argb);
    // A triangle list of one quad (x0, y0)-(x1, y1) with texture coordinates 0..1, drawn inside a scene.
    void DrawQuad(float x0, float y0, float x1, float y1, D3DCOLOR diffuse);
    // Pixel of render target 0 (lockable, 32-bit) as 0xAARRGGBB.
    DWORD TargetPixel(UINT x, UINT y);
    // Rows of render target 0, 0xAARRGGBB each.
    std::vector<DWORD> ReadTarget();

private:
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    D3DPRESENT_PARAMETERS m_params{};
};

// Channels of two 0xAARRGGBB colours differ by at most tolerance each.
::testing::AssertionResult ColorNear(DWORD actual, DWORD expected, int tolerance = 1);

}  // namespace TestSupport
