// Vertex buffers, 16-bit index buffers and declarations of several streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/gfx/D3D9.h"
#include "Platform/gfx/D3DX.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "tests/support/GfxTestDevice.h"

namespace {

using TestSupport::CComRef;
using TestSupport::CGfxTestDevice;

// Used for world, view and projection alike, it makes vertex positions clip coordinates: x and y
// from -1 to 1 span the target, z runs from 0 to 1.
constexpr D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
// Clear colour and at the same time the mark of an untouched pixel: the tests compare with it to
// tell whether something was drawn.
constexpr D3DCOLOR kGrey = 0xFF808080;

// The scene meshes' layout: one attribute per stream, each at offset 0.
const D3DVERTEXELEMENT9 kFiveStreams[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {1, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {2, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {3, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {4, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
    D3DDECL_END()};

// One vertex with its attributes interleaved in the order the FVF prescribes: position, normal,
// diffuse, then two texture coordinate pairs. It takes 44 bytes (24 + 4 + 16), and sizeof is
// passed as the stride of draws from memory, so the members must stay in step with kFullFvf.
struct SFullVertex {
    float x, y, z, nx, ny, nz;
    D3DCOLOR diffuse;
    float u0, v0, u1, v1;
};
constexpr DWORD kFullFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2;

// Draws the same vertices by two routes, from memory through an FVF and from five buffers through
// a declaration, and compares the pictures. SetUp leaves a lit quad in m_vertices and m_indices; a
// test may change both, then calls BindFiveStreams, which copies them into device buffers. Later
// changes to the vectors reach the draws from memory but not the buffers until it is called again.
class D3D9BufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dev.Device());
        ASSERT_EQ(m_dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);
        ASSERT_EQ(m_dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
        for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION})
            ASSERT_EQ(m_dev->SetTransform(t, &kIdentity), D3D_OK);
        // Lit, so that the normals from their own stream count.
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1, 1, 1, 1};
        // The light shines towards +z and the normals lean towards -z, so the corners are all lit
        // but unequally: before normalising, the dot products are 0.8, 0.88, 0.46 and 0.82. A
        // normal read from the wrong vertex would therefore show in the picture.
        light.Direction = {0.3f, -0.4f, 0.8f};
        D3DMATERIAL9 material{};
        // The material's diffuse colour stays zero because Direct3D by default takes the diffuse
        // term from the vertex colour when the vertex has one.
        material.Ambient = {0.2f, 0.2f, 0.2f, 1};
        ASSERT_EQ(m_dev->SetLight(0, &light), D3D_OK);
        ASSERT_EQ(m_dev->LightEnable(0, TRUE), D3D_OK);
        ASSERT_EQ(m_dev->SetMaterial(&material), D3D_OK);
        ASSERT_EQ(m_dev->SetRenderState(D3DRS_AMBIENT, 0xFF404040), D3D_OK);
        ASSERT_EQ(m_dev->SetRenderState(D3DRS_LIGHTING, TRUE), D3D_OK);
        // A fan of triangles with their own colours and normals, four vertices shared by index.
        m_vertices = {{-0.8f, 0.8f, 0.5f, 0, 0, -1, 0xFFFF0000, 0, 0, 0, 0},
                      {0.8f, 0.8f, 0.5f, 0, 0.6f, -0.8f, 0xFF00FF00, 1, 0, 1, 0},
                      {-0.8f, -0.8f, 0.5f, 0.6f, 0, -0.8f, 0xFF0000FF, 0, 1, 0, 1},
                      {0.8f, -0.8f, 0.5f, -0.6f, 0, -0.8f, 0xFFFFFFFF, 1, 1, 1, 1}};
        // Vertices 1 and 2 form the shared diagonal, and both triangles run clockwise on the
        // screen. On the 800x600 target the quad covers x from 80 to 720 and y from 60 to 540.
        m_indices = {0, 1, 2, 2, 1, 3};
    }

    // Copies the values into a new dynamic buffer of exactly their size, so that the first vertex
    // beyond the list is also beyond the buffer. The FVF argument is 0 because the layout comes
    // from the declaration. Checks are EXPECT because gtest's ASSERT macros work only in functions
    // returning void.
    template <class T>
    CComRef<IDirect3DVertexBuffer9> MakeStream(const std::vector<T>& values) {
        CComRef<IDirect3DVertexBuffer9> buffer;
        const UINT bytes = static_cast<UINT>(values.size() * sizeof(T));
        EXPECT_EQ(m_dev->CreateVertexBuffer(bytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                            D3DPOOL_SYSTEMMEM, buffer.Out(), nullptr),
                  D3D_OK);
        void* data = nullptr;
        EXPECT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
        std::memcpy(data, values.data(), bytes);
        EXPECT_EQ(buffer->Unlock(), D3D_OK);
        return buffer;
    }

    // The vertices split into the five streams, bound with the declaration and an index buffer.
    void BindFiveStreams(UINT indexCount) {
        struct F3 {
            float x, y, z;
        };
        struct F2 {
            float u, v;
        };
        std::vector<F3> positions, normals;
        std::vector<D3DCOLOR> colours;
        std::vector<F2> tex0, tex1;
        for (const SFullVertex& v : m_vertices) {
            positions.push_back({v.x, v.y, v.z});
            normals.push_back({v.nx, v.ny, v.nz});
            colours.push_back(v.diffuse);
            tex0.push_back({v.u0, v.v0});
            tex1.push_back({v.u1, v.v1});
        }
        m_streams.clear();
        m_streams.push_back(MakeStream(positions));
        m_streams.push_back(MakeStream(normals));
        m_streams.push_back(MakeStream(colours));
        m_streams.push_back(MakeStream(tex0));
        m_streams.push_back(MakeStream(tex1));
        // Bytes per element, equal to the declared types: FLOAT3 is 12, D3DCOLOR 4, FLOAT2 8. With
        // one attribute per stream there is no gap between elements.
        const UINT strides[] = {12, 12, 4, 8, 8};
        for (UINT s = 0; s < 5; ++s)
            ASSERT_EQ(m_dev->SetStreamSource(s, m_streams[s].Get(), 0, strides[s]), D3D_OK);
        ASSERT_EQ(m_dev->CreateVertexDeclaration(kFiveStreams, m_declaration.Out()), D3D_OK);
        ASSERT_EQ(m_dev->SetVertexDeclaration(m_declaration.Get()), D3D_OK);
        ASSERT_EQ(m_dev->CreateIndexBuffer(indexCount * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                           D3DPOOL_SYSTEMMEM, m_indexBuffer.Out(), nullptr),
                  D3D_OK);
        void* data = nullptr;
        ASSERT_EQ(m_indexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
        // The smaller count bounds the copy, so it neither reads past m_indices nor writes past
        // the buffer.
        std::memcpy(data, m_indices.data(), std::min<size_t>(indexCount, m_indices.size()) * 2);
        ASSERT_EQ(m_indexBuffer->Unlock(), D3D_OK);
        ASSERT_EQ(m_dev->SetIndices(m_indexBuffer.Get()), D3D_OK);
    }

    // Declared ahead of the buffers and the declaration, so it is destroyed after them, as members
    // go in reverse order.
    CGfxTestDevice m_dev;
    std::vector<SFullVertex> m_vertices;
    std::vector<WORD> m_indices;
    std::vector<CComRef<IDirect3DVertexBuffer9>> m_streams;
    CComRef<IDirect3DVertexDeclaration9> m_declaration;
    CComRef<IDirect3DIndexBuffer9> m_indexBuffer;
};

TEST_F(D3D9BufferTest, FiveStreamsThroughIndicesDrawAsTheSameVerticesFromMemory) {
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, kGrey, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_dev->SetFVF(kFullFvf), D3D_OK);
    ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
    ASSERT_EQ(m_dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, m_indices.data(), D3DFMT_INDEX16,
                                            m_vertices.data(), sizeof(SFullVertex)),
              D3D_OK);
    ASSERT_EQ(m_dev->EndScene(), D3D_OK);
    const std::vector<DWORD> fromMemory = m_dev.ReadTarget();

    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, kGrey, 1.0f, 0), D3D_OK);
    BindFiveStreams(6);
    // Starts non-zero so that the 0 below shows GetFVF wrote it.
    DWORD fvf = 1;
    ASSERT_EQ(m_dev->GetFVF(&fvf), D3D_OK);
    EXPECT_EQ(fvf, 0u);  // a declaration replaces the FVF
    ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
    ASSERT_EQ(m_dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    ASSERT_EQ(m_dev->EndScene(), D3D_OK);
    const std::vector<DWORD> fromBuffers = m_dev.ReadTarget();

    EXPECT_TRUE(fromMemory == fromBuffers);
    // A pixel is found at row * width + column, here the middle of the target. The check keeps two
    // blank pictures from passing as equal.
    EXPECT_NE(fromBuffers[300 * 800 + 400], kGrey);
    EXPECT_NE(fromBuffers[100 * 800 + 100], fromBuffers[500 * 800 + 700]);  // the colours differ by vertex
    EXPECT_EQ(Platform::GfxGlErrorCount(m_dev.Device()), 0u);
}

// Draws that reach only vertices further into the streams, by a base vertex or by their indices,
// draw as the fan drawn from memory: the vertices before them take no part.
TEST_F(D3D9BufferTest, DrawsFromTheMiddleOfTheStreamsDrawTheVerticesTheyReach) {
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, kGrey, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_dev->SetFVF(kFullFvf), D3D_OK);
    ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
    ASSERT_EQ(m_dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, m_indices.data(), D3DFMT_INDEX16,
                                            m_vertices.data(), sizeof(SFullVertex)),
              D3D_OK);
    ASSERT_EQ(m_dev->EndScene(), D3D_OK);
    // Taken before the extra vertices go in: the draw from memory starts at the front of
    // m_vertices, which is still the fan.
    const std::vector<DWORD> fromMemory = m_dev.ReadTarget();

    // Two vertices ahead of the fan that would cover the whole target in black.
    const SFullVertex junk{-9, -9, 0.5f, 0, 0, -1, 0xFF000000, 0, 0, 0, 0};
    m_vertices.insert(m_vertices.begin(), {junk, {9, -9, 0.5f, 0, 0, -1, 0xFF000000, 0, 0, 0, 0}});
    // With the fan at vertices 2 to 5, the first case adds base 2 to indices 0 to 3. The second
    // keeps base 0 and starts at index 3, so it draws 2, 3, 4 and 4, 3, 5 and skips the triangle
    // 0, 1, 2 that touches the extra vertices; minIndex 2 with four vertices admits exactly 2 to
    // 5.
    const struct {
        const char* name;
        std::vector<WORD> indices;
        INT base;
        UINT minIndex, startIndex;
    } cases[] = {
        {"base vertex", {0, 1, 2, 2, 1, 3}, 2, 0, 0},
        {"indices past the first vertices", {0, 1, 2, 2, 3, 4, 4, 3, 5}, 0, 2, 3},
    };
    for (const auto& c : cases) {
        m_indices = c.indices;
        BindFiveStreams(static_cast<UINT>(c.indices.size()));
        ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, kGrey, 1.0f, 0), D3D_OK);
        ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
        ASSERT_EQ(m_dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, c.base, c.minIndex, 4, c.startIndex, 2),
                  D3D_OK)
            << c.name;
        ASSERT_EQ(m_dev->EndScene(), D3D_OK);
        EXPECT_TRUE(m_dev.ReadTarget() == fromMemory) << c.name;
    }
    EXPECT_EQ(Platform::GfxGlErrorCount(m_dev.Device()), 0u);
}

// The largest difference of one channel between two pictures of the same size, and whether they
// leave the same pixels at the clear colour.
int WorstChannelDifference(const std::vector<DWORD>& a, const std::vector<DWORD>& b, bool* sameCoverage) {
    int worst = 0;
    *sameCoverage = a.size() == b.size();
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if ((a[i] == kGrey) != (b[i] == kGrey)) *sameCoverage = false;
        // Channels are widened to int before subtracting, since the difference may be negative:
        // 0x7F against 0x80 gives -1, counted as 1.
        for (int shift = 0; shift < 32; shift += 8)
            worst = std::max(worst, std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                                             static_cast<int>((b[i] >> shift) & 0xFF)));
    }
    return worst;
}

// A draw from index buffers culls as the same triangles drawn from memory in every cull mode, flat
// and smooth, with the faces of a box blended over each other in the order they come: pixel for
// pixel from outside the box and from its far side. From close by, where the near plane cuts faces,
// the same pixels are covered, but the rasteriser splits a cut face along another diagonal when its
// corners come in the other order, and colours along it may round one step apart.
TEST_F(D3D9BufferTest, CullModesThroughIndicesDrawAsTheSameTrianglesFromMemory) {
    m_vertices.clear();
    for (int v = 0; v < 8; ++v) {
        // The bits of v pick the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is (1,
        // -1, 1) with colour 0x80FF40FF.
        const float x = (v & 1) ? 1.0f : -1.0f, y = (v & 2) ? 1.0f : -1.0f, z = (v & 4) ? 1.0f : -1.0f;
        const D3DCOLOR colour = 0x80000000u | ((v & 1) ? 0xFF0000u : 0x400000u) | ((v & 2) ? 0xFF00u : 0x4000u) |
                                ((v & 4) ? 0xFFu : 0x40u);
        m_vertices.push_back({x, y, z, 0, 0, -1, colour, 0, 0, 0, 0});
    }
    // Six faces, each two triangles of one winding seen from outside.
    m_indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    BindFiveStreams(36);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    // Half-transparent faces let those behind show through, and the result depends on their order,
    // so a triangle that is dropped or drawn out of turn changes the pixels.
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 1.2f, 4.0f / 3.0f, 1.0f, 100.0f);
    ASSERT_EQ(m_dev->SetTransform(D3DTS_PROJECTION, &projection), D3D_OK);
    const D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
    // The first two eyes are about 4.7 from the centre and the corners 1.7, so the box stays
    // beyond the near plane at 1. The third is 0.4 from the face at z = -1, which is why it is
    // allowed a difference of 1 per channel.
    const struct {
        D3DXVECTOR3 eye;
        int tolerance;
    } views[] = {{{1.5f, 2.0f, -4.0f}, 0}, {{-2.0f, -1.5f, 4.0f}, 0}, {{0.3f, 0.2f, -1.4f}, 1}};
    // Flat shading colours a triangle from its first vertex, so it shows a change of corner order
    // that smooth shading can hide.
    for (const DWORD shade : {D3DSHADE_FLAT, D3DSHADE_GOURAUD}) {
        ASSERT_EQ(m_dev->SetRenderState(D3DRS_SHADEMODE, shade), D3D_OK);
        for (const auto& view : views) {
            D3DXMATRIX matrix;
            D3DXMatrixLookAtLH(&matrix, &view.eye, &at, &up);
            ASSERT_EQ(m_dev->SetTransform(D3DTS_VIEW, &matrix), D3D_OK);
            // Slot 0 is D3DCULL_NONE, 1 is CW and 2 is CCW, since the enum values follow one
            // another. The slots keep the pictures drawn from buffers for the comparisons after
            // the loop.
            std::vector<DWORD> pictures[3];
            for (const DWORD cull : {D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW}) {
                ASSERT_EQ(m_dev->SetRenderState(D3DRS_CULLMODE, cull), D3D_OK);
                // The FVF and the declaration replace each other, so each draw sets its own. The
                // streams and indices are not set again: the indexed draw relies on the bindings
                // from BindFiveStreams outlasting the draws from memory.
                auto draw = [&](bool indexed) {
                    EXPECT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, kGrey, 1.0f, 0), D3D_OK);
                    EXPECT_EQ(m_dev->BeginScene(), D3D_OK);
                    if (indexed) {
                        EXPECT_EQ(m_dev->SetVertexDeclaration(m_declaration.Get()), D3D_OK);
                        EXPECT_EQ(m_dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 12), D3D_OK);
                    } else {
                        EXPECT_EQ(m_dev->SetFVF(kFullFvf), D3D_OK);
                        EXPECT_EQ(m_dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 8, 12, m_indices.data(),
                                                                D3DFMT_INDEX16, m_vertices.data(),
                                                                sizeof(SFullVertex)),
                                  D3D_OK);
                    }
                    EXPECT_EQ(m_dev->EndScene(), D3D_OK);
                    return m_dev.ReadTarget();
                };
                const std::vector<DWORD> fromMemory = draw(false);
                pictures[cull - D3DCULL_NONE] = draw(true);
                bool sameCoverage = false;
                const int worst = WorstChannelDifference(pictures[cull - D3DCULL_NONE], fromMemory, &sameCoverage);
                // The pointer difference gives the view's index, which works because view is a
                // reference into the array.
                const std::string name = "shade " + std::to_string(shade) + " eye " +
                                         std::to_string(&view - views) + " cull " + std::to_string(cull);
                EXPECT_TRUE(sameCoverage) << name;
                EXPECT_LE(worst, view.tolerance) << name;
            }
            // The two windings are told apart, and the box covers the middle of the target.
            EXPECT_NE(pictures[1], pictures[2]);
            EXPECT_NE(pictures[0][300 * 800 + 400], kGrey);
        }
    }
    EXPECT_EQ(Platform::GfxGlErrorCount(m_dev.Device()), 0u);
}

TEST_F(D3D9BufferTest, DrawsOutsideTheBuffersAreRefused) {
    BindFiveStreams(6);
    // The refusals are tried inside a scene, since a draw outside one would fail for that reason.
    ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
    // In order: start 3 plus six indices needs 9 of 6; index 3 plus base 1 reaches vertex 4 where
    // 3 is the last; index 0 lies below minIndex 1; index 3 lies outside the three vertices 0 to
    // 2; index 0 plus base -1 gives vertex -1.
    const struct {
        const char* name;
        INT base;
        UINT minIndex, numVertices, startIndex, primitives;
    } refused[] = {
        {"indices past the buffer", 0, 0, 4, 3, 2}, {"vertex past the streams", 1, 0, 4, 0, 2},
        {"index below minIndex", 0, 1, 3, 0, 2},    {"index past numVertices", 0, 0, 3, 0, 2},
        {"negative vertex", -1, 0, 4, 0, 2},
    };
    for (const auto& c : refused)
        EXPECT_EQ(m_dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, c.base, c.minIndex, c.numVertices,
                                              c.startIndex, c.primitives),
                  D3DERR_INVALIDCALL)
            << c.name;
    // A locked stream is not drawn from.
    void* data = nullptr;
    ASSERT_EQ(m_streams[2]->Lock(0, 0, &data, 0), D3D_OK);
    EXPECT_EQ(m_dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    // A buffer takes one lock at a time here; the second is refused and leaves the first in force,
    // as the Unlock below succeeds.
    EXPECT_EQ(m_streams[2]->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(m_streams[2]->Unlock(), D3D_OK);
    EXPECT_EQ(m_dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    // A missing stream is not drawn from either.
    ASSERT_EQ(m_dev->SetStreamSource(4, nullptr, 0, 0), D3D_OK);
    // The declaration still names stream 4, so clearing its source stops the draw.
    EXPECT_EQ(m_dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    ASSERT_EQ(m_dev->EndScene(), D3D_OK);

    // Locks stay inside the buffer.
    EXPECT_EQ(m_streams[0]->Lock(40, 12, &data, 0), D3DERR_INVALIDCALL);
    // Four positions of 12 bytes make 48: 36 + 12 just fits, while 40 + 12 = 52 does not.
    EXPECT_EQ(m_streams[0]->Lock(36, 12, &data, 0), D3D_OK);
    EXPECT_EQ(m_streams[0]->Unlock(), D3D_OK);
    EXPECT_EQ(m_streams[0]->Unlock(), D3DERR_INVALIDCALL);
}

TEST_F(D3D9BufferTest, DeclarationsOutsideTheOfferedSetAreRefused) {
    // Each list departs from the accepted layout in one point: no position, a position of two
    // floats, the same usage and index in two streams, and a stream number of 9.
    const D3DVERTEXELEMENT9 noPosition[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0}, D3DDECL_END()};
    const D3DVERTEXELEMENT9 wrongType[] = {
        {0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    const D3DVERTEXELEMENT9 twice[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {1, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        D3DDECL_END()};
    const D3DVERTEXELEMENT9 badStream[] = {
        {9, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    for (const D3DVERTEXELEMENT9* elements : {noPosition, wrongType, twice, badStream}) {
        CComRef<IDirect3DVertexDeclaration9> declaration;
        EXPECT_EQ(m_dev->CreateVertexDeclaration(elements, declaration.Out()), D3DERR_INVALIDCALL);
        EXPECT_FALSE(declaration);
    }
    CComRef<IDirect3DIndexBuffer9> indices;
    EXPECT_EQ(m_dev->CreateIndexBuffer(12, 0, D3DFMT_UNKNOWN, D3DPOOL_SYSTEMMEM, indices.Out(), nullptr),
              D3DERR_INVALIDCALL);
    CComRef<IDirect3DVertexBuffer9> huge;
    // 16 bytes short of 4 GiB: rounding such a size up in 32 bits could wrap to a small number, so
    // it has to be turned away by an error code.
    EXPECT_EQ(m_dev->CreateVertexBuffer(0xFFFFFFF0u, 0, 0, D3DPOOL_SYSTEMMEM, huge.Out(), nullptr),
              D3DERR_INVALIDCALL);
}

}  // namespace
