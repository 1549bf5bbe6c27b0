// 2,000 lit, textured triangles a frame from vertex buffers (five streams and a 16-bit index buffer,
// as the scene meshes are drawn) against the same triangles pre-transformed from user memory, side by
// side in one run on the headless device the tests use. The time of each is the CPU of the calling
// thread up to EndScene, as bench/GfxQuads.cpp measures it; OpenGL's wait for the rasteriser is left
// out. Both draw into a render-target texture, so that the back buffer's frame record (which would
// only keep the vertices until Present) does not hide the OpenGL work. The counters give both times
// and their ratio.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/gfx/D3D9.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "bench/BenchFrame.h"
#include "tests/support/HeadlessDevice.h"

namespace {

// The mesh has 41 * 26 = 1,066 shared vertices, well within 16-bit indices.
constexpr UINT kColumns = 40, kRows = 25;  // 1,000 cells of two triangles
constexpr UINT kTriangles = kColumns * kRows * 2;
// In pixels: the grid covers 640x400 of the 800x600 target.
constexpr float kCell = 16.0f;

using Bench::ThreadCpuSeconds;

// Field order and size have to match the FVF of the pre-transformed draw: four floats, a colour
// and one pair of texture coordinates, 28 bytes.
struct SScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};

// Packed floats, 12 bytes; the stream strides below rely on it.
struct SFloat3 {
    float x, y, z;
};
struct SFloat2 {
    float u, v;
};

// Makes a vertex buffer holding a copy of the values, one attribute per stream. The bytes are
// copied raw, so T has to be a plain type without padding, and the vector must not be empty. The
// caller releases the buffer.
template <class T>
IDirect3DVertexBuffer9* MakeStream(IDirect3DDevice9* device, const std::vector<T>& values) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    const UINT bytes = static_cast<UINT>(values.size() * sizeof(T));
    device->CreateVertexBuffer(bytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_SYSTEMMEM, &buffer,
                               nullptr);
    void* data = nullptr;
    // Offset and size of 0 lock the whole buffer.
    buffer->Lock(0, 0, &data, D3DLOCK_DISCARD);
    std::memcpy(data, values.data(), bytes);
    buffer->Unlock();
    return buffer;
}

void BM_LitTrianglesFromBuffers(benchmark::State& state) {
    // Falls back to offscreen only if neither a video driver nor a display is named. This has to
    // precede the device, since SDL reads the variable when its video starts.
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS params{};
    if (FAILED(TestSupport::CreateHeadlessDevice({}, &d3d, &device, &params))) {
        state.SkipWithError("no headless device");
        return;
    }

    // A 64x64 checker texture and the 800x600 target.
    IDirect3DTexture9* system = nullptr;
    IDirect3DTexture9* texture = nullptr;
    IDirect3DTexture9* target = nullptr;
    // A plain texture in the default pool can't be locked, so the texels are written to one in
    // system memory and copied over by UpdateTexture, which needs both in the same format.
    device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr);
    device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr);
    device->CreateTexture(800, 600, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target,
                          nullptr);
    D3DLOCKED_RECT locked;
    system->LockRect(0, &locked, nullptr, 0);
    for (UINT y = 0; y < 64; ++y) {
        // Rows are stepped by the pitch in bytes, which may be larger than 64 texels.
        auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
        // Squares of 8x8 texels: at (8, 0) the sum 1 + 0 is odd and gives the first colour, at (8,
        // 8) 1 + 1 is even and gives the second.
        for (UINT x = 0; x < 64; ++x)
            row[x] = ((x / 8 + y / 8) & 1) ? 0xFFFF8040u : 0xFF4080FFu;
    }
    system->UnlockRect(0);
    device->UpdateTexture(system, texture);
    system->Release();
    IDirect3DSurface9* level = nullptr;
    IDirect3DSurface9* back = nullptr;
    target->GetSurfaceLevel(0, &level);
    // Keeps the back buffer to bind it again at the end; it has to be fetched before the target
    // changes. This call and GetSurfaceLevel each add a reference that is released below.
    device->GetRenderTarget(0, &back);
    device->SetRenderTarget(0, level);

    // The grid: a mesh of shared vertices for the buffers, its triangles spelled out for user memory.
    std::vector<SFloat3> positions, normals;
    std::vector<D3DCOLOR> colours;
    std::vector<SFloat2> tex0, tex1;
    for (UINT r = 0; r <= kRows; ++r) {
        for (UINT c = 0; c <= kColumns; ++c) {
            const float x = static_cast<float>(c) * kCell, y = static_cast<float>(r) * kCell;
            // Already in clip space, because the buffer path uses identity matrices. The right
            // edge, x = 640, becomes 640 / 400 - 1 = 0.6, and the bottom edge, y = 400, becomes 1
            // - 400 / 300 = -0.33.
            positions.push_back({x / 400.0f - 1.0f, 1.0f - y / 300.0f, 0.5f});
            // Pointing at the viewer, against the light's direction, so that the grid is lit.
            normals.push_back({0.0f, 0.0f, -1.0f});
            // Red grows by row and green by column, at most 250 and 240, so neither overflows its
            // byte. Row 10, column 20 gives 0xFF647880.
            colours.push_back(0xFF000000u | ((r * 10) & 0xFF) << 16 | ((c * 6) & 0xFF) << 8 | 0x80);
            // A cell spans a quarter of the texture, 16 texels over 16 pixels. Coordinates run up
            // to 10, so the texture has to wrap.
            tex0.push_back({static_cast<float>(c) / 4.0f, static_cast<float>(r) / 4.0f});
            tex1.push_back(tex0.back());
        }
    }
    std::vector<WORD> indices;
    std::vector<SScreenVertex> screen;
    // Adds one corner to both forms of the grid, so the two draws list the same triangles in the
    // same order. Column 3, row 2 is vertex 2 * 41 + 3 = 85, at (47.5, 31.5) on the screen. It
    // reads colours and tex0, which have to be filled by now. The half pixel lines texels up with
    // pixels, whose centres lie on whole coordinates in Direct3D 9.
    auto corner = [&](UINT c, UINT r) {
        const UINT i = r * (kColumns + 1) + c;
        indices.push_back(static_cast<WORD>(i));
        screen.push_back({static_cast<float>(c) * kCell - 0.5f, static_cast<float>(r) * kCell - 0.5f, 0.5f,
                          1.0f, colours[i], tex0[i].u, tex0[i].v});
    };
    // Six corners a cell, so 6,000 indices and as many screen vertices, against 1,066 in the
    // shared mesh.
    for (UINT r = 0; r < kRows; ++r) {
        for (UINT c = 0; c < kColumns; ++c) {
            corner(c, r);
            corner(c + 1, r);
            corner(c, r + 1);
            corner(c, r + 1);
            corner(c + 1, r);
            corner(c + 1, r + 1);
        }
    }
    // The position in this array is the stream number that the declaration names.
    IDirect3DVertexBuffer9* streams[5] = {MakeStream(device, positions), MakeStream(device, normals),
                                          MakeStream(device, colours), MakeStream(device, tex0),
                                          MakeStream(device, tex1)};
    // Bytes per vertex in each stream; they have to agree with the element types of the
    // declaration.
    const UINT strides[5] = {12, 12, 4, 8, 8};
    IDirect3DIndexBuffer9* indexBuffer = nullptr;
    device->CreateIndexBuffer(static_cast<UINT>(indices.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                              D3DPOOL_SYSTEMMEM, &indexBuffer, nullptr);
    void* data = nullptr;
    indexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD);
    std::memcpy(data, indices.data(), indices.size() * 2);
    indexBuffer->Unlock();
    // Each attribute starts at offset 0 of its own stream. The second texture coordinates fill
    // stream 4, though only stage 0 is set up to sample.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {1, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {2, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {3, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        {4, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
        D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    device->CreateVertexDeclaration(elements, &declaration);

    const D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
    // The direction needn't have unit length. Scaled to it, the z part is 1 / 1.063 = 0.94, which
    // is the share of the diffuse light the grid receives.
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0.2f, -0.3f, 1.0f};
    // The diffuse part stays zero: by Direct3D's defaults a lit vertex with a colour of its own
    // takes its diffuse from that colour.
    D3DMATERIAL9 material{};
    material.Ambient = {0.3f, 0.3f, 0.3f, 1};

    // Run inside both frames, so that these calls cost both sides the same and neither depends on
    // what the other left set.
    auto commonStates = [&] {
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTexture(0, texture);
    };
    auto pretransformedFrame = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        commonStates();
        // The buffer frame leaves lighting on, so it has to be turned off again here.
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        // Replaces the vertex declaration of the buffer frame, which in turn sets its own again.
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, kTriangles, screen.data(), sizeof(SScreenVertex));
        device->EndScene();
    };
    auto bufferFrame = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        commonStates();
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetLight(0, &light);
        device->LightEnable(0, TRUE);
        device->SetMaterial(&material);
        device->SetTransform(D3DTS_WORLD, &identity);
        device->SetTransform(D3DTS_VIEW, &identity);
        device->SetTransform(D3DTS_PROJECTION, &identity);
        device->SetVertexDeclaration(declaration);
        // Bound again in each frame, and not just for the cost: DrawPrimitiveUP leaves stream 0
        // unset.
        for (UINT s = 0; s < 5; ++s)
            device->SetStreamSource(s, streams[s], 0, strides[s]);
        device->SetIndices(indexBuffer);
        // The vertex range is the whole mesh, 1,066 vertices from index 0.
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, static_cast<UINT>(positions.size()), 0,
                                     kTriangles);
        device->EndScene();
    };
    // Programs compiled and buffers touched before timing.
    pretransformedFrame();
    bufferFrame();
    // Keeps the warm-up's remaining work out of the first timed frame.
    Platform::GfxWaitIdle(device);

    double pretransformedCpu = 0, buffersCpu = 0;
    for (auto _ : state) {
        const double start = ThreadCpuSeconds();
        pretransformedFrame();
        // The clock is read before the wait, and again after it for the second frame, so the wait
        // falls in neither figure.
        const double pretransformed = ThreadCpuSeconds() - start;
        Platform::GfxWaitIdle(device);
        const double middle = ThreadCpuSeconds();
        bufferFrame();
        const double buffers = ThreadCpuSeconds() - middle;
        Platform::GfxWaitIdle(device);
        pretransformedCpu += pretransformed;
        buffersCpu += buffers;
        // The reported time is both frames together; the counters tell them apart.
        state.SetIterationTime(pretransformed + buffers);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["pretransformed_cpu_ms"] = pretransformedCpu * 1e3 / frames;
    state.counters["buffers_cpu_ms"] = buffersCpu * 1e3 / frames;
    // Above 1 the buffers cost more: 0.4 ms pre-transformed and 0.6 ms from buffers give 1.5.
    state.counters["ratio"] = pretransformedCpu > 0 ? buffersCpu / pretransformedCpu : 0;
    state.counters["triangles"] = kTriangles;

    // The back buffer is bound again before the target and its surface are released.
    device->SetRenderTarget(0, back);
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    device->SetVertexDeclaration(nullptr);
    device->SetTexture(0, nullptr);
    for (IDirect3DVertexBuffer9* s : streams)
        s->Release();
    indexBuffer->Release();
    declaration->Release();
    level->Release();
    back->Release();
    target->Release();
    texture->Release();
    // Released after the resources made from it, and before the Direct3D object that made it.
    device->Release();
    d3d->Release();
}

BENCHMARK(BM_LitTrianglesFromBuffers)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
