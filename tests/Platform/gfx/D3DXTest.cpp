/*
 * Checks the D3DX helpers against results worked out by hand. The first half is pure arithmetic:
 * matrices are built, multiplied and inverted, and vectors are sent through them, under the
 * row-vector convention in which the left factor of a product acts first. The second half needs a
 * device and copies surfaces between formats, applies a colour key and fills textures from a
 * callback. Those tests set up known pixels, call the helper and read the result back by locking a
 * system-memory surface or by drawing.
 */
#include "Platform/gfx/D3DX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numbers>
#include <vector>

#include "tests/support/GfxTestDevice.h"

namespace {

using TestSupport::CComRef;
using TestSupport::CGfxTestDevice;

// Expected values are listed row by row: element i is row i / 4, column i % 4, so a translation
// sits in elements 12 to 14.
void ExpectMatrix(const D3DXMATRIX& m, const float (&expected)[16]) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i / 4][i % 4], expected[i], 1e-5f) << "element " << i;
}

TEST(D3DXMathTest, ViewAndProjectionOfTheDefaultFrame) {
    D3DXMATRIX view;
    const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
    // The eye looks straight along +z, so the axes stay as they are and only the move remains: the
    // origin lies 10 in front of the eye, hence 10 in element 14.
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    ExpectMatrix(view, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1});

    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 0.7853982f, 800.0f / 600.0f, 1.0f, 1000.0f);
    // y is the cotangent of half the 45 degree angle, and x is y divided by the 4:3 aspect, so y x
    // 0.75. q is f / (f - n); with n = 1 the last row holds -q.
    const float y = 2.4142137f, q = 1000.0f / 999.0f;
    ExpectMatrix(projection, {y * 0.75f, 0, 0, 0, 0, y, 0, 0, 0, 0, q, 1, 0, 0, -q, 0});
}

TEST(D3DXMathTest, ScreenMatrixMapsNormalisedCoordinatesToPixels) {
    // a x b x translation(1, -1, 0) x scaling(400, -300, 0), as the engine builds its screen matrix.
    D3DXMATRIX a, b, move, scale;
    D3DXMatrixIdentity(&a);
    D3DXMatrixIdentity(&b);
    D3DXMatrixTranslation(&move, 1, -1, 0);
    D3DXMatrixScaling(&scale, 400, -300, 0);
    // The leftmost factor acts first, so a point is moved and then scaled: x becomes (x + 1) x 400
    // and y becomes (y - 1) x -300. (-1, 1) lands on (0, 0) and (1, -1) on (800, 600).
    D3DXMATRIX screen = a * b * move * scale;
    struct SPadded {
        D3DXVECTOR3 v;
        float pad;
    };
    SPadded in[3] = {{{-1, 1, 0.5f}, 0}, {{1, -1, 0.25f}, 0}, {{0, 0, 1}, 0}};
    SPadded out[3] = {};
    // The strides are those of SPadded, 16 bytes rather than the 12 of a vector. Stepping by 12
    // would read the padding as coordinates from the second point on.
    D3DXVec3TransformCoordArray(&out[0].v, sizeof(SPadded), &in[0].v, sizeof(SPadded), &screen, 3);
    EXPECT_FLOAT_EQ(out[0].v.x, 0);
    EXPECT_FLOAT_EQ(out[0].v.y, 0);
    EXPECT_FLOAT_EQ(out[1].v.x, 800);
    EXPECT_FLOAT_EQ(out[1].v.y, 600);
    EXPECT_FLOAT_EQ(out[2].v.x, 400);
    EXPECT_FLOAT_EQ(out[2].v.y, 300);
    // The z scale of 0 flattens every depth, whatever came in.
    for (const SPadded& p : out)
        EXPECT_EQ(p.v.z, 0.0f);
}

TEST(D3DXMathTest, RotationAndScalingOfRowVectors) {
    D3DXMATRIX scale, rotate;
    D3DXMatrixScaling(&scale, 2, 3, 0);
    D3DXMatrixRotationZ(&rotate, std::numbers::pi_v<float> / 2);
    // Scaling comes first: (1, 1) becomes (2, 3), and the quarter turn takes that to (-3, 2). The
    // other order would give (-2, 3).
    D3DXMATRIX m = scale * rotate;
    D3DXVECTOR3 v(1, 1, 0), r;
    D3DXVec3TransformCoord(&r, &v, &m);
    // x' = sx·x·cos a − sy·y·sin a, y' = sx·x·sin a + sy·y·cos a
    EXPECT_NEAR(r.x, -3, 1e-5f);
    EXPECT_NEAR(r.y, 2, 1e-5f);
}

// Each case builds a matrix with the helpers and names the matrix worked out by hand.
struct SMatrixCase {
    const char* name;
    D3DXMATRIX actual;
    float expected[16];
};

// Builds the table for the test below. The variable m is overwritten from case to case, which
// works because add stores a copy of the matrix in the case. The D3DX helpers return their output
// pointer, so a call can be dereferenced in place.
std::vector<SMatrixCase> MatrixCases() {
    constexpr float kQuarter = std::numbers::pi_v<float> / 2;
    std::vector<SMatrixCase> cases;
    auto add = [&](const char* name, const D3DXMATRIX& m, std::initializer_list<float> expected) {
        SMatrixCase c{name, m, {}};
        // The copy does not check the count, so a list may hold at most the 16 values of expected.
        std::copy(expected.begin(), expected.end(), c.expected);
        cases.push_back(c);
    };
    D3DXMATRIX m;
    // A quarter turn about x takes +y to +z, which is row 1 = (0, 0, 1).
    add("RotationX", *D3DXMatrixRotationX(&m, kQuarter), {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1});
    add("RotationY", *D3DXMatrixRotationY(&m, kQuarter), {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1});
    // Roll, then pitch, then yaw: RotationZ x RotationX x RotationY. Yaw first would give
    // (-1, 0, 0 / 0, 0, 1 / 0, 1, 0).
    add("YawPitchRoll", *D3DXMatrixRotationYawPitchRoll(&m, kQuarter, kQuarter, kQuarter),
        {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1});
    add("YawAlone", *D3DXMatrixRotationYawPitchRoll(&m, kQuarter, 0, 0),
        {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1});
    // From (3, 0, 0) towards the origin: z = (-1, 0, 0), x = up x z = (0, 0, 1), y = (0, 1, 0).
    const D3DXVECTOR3 eye(3, 0, 0), at(0, 0, 0), up(0, 1, 0);
    add("LookAtFromTheSide", *D3DXMatrixLookAtLH(&m, &eye, &at, &up),
        {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 3, 1});
    // The turning transition's frame: 2n/w, 2n/h, f/(f-n), -n f/(f-n).
    add("PerspectiveOfNegativeSize", *D3DXMatrixPerspectiveLH(&m, -400, -300, 500, 1500),
        {-2.5f, 0, 0, 0, 0, -10.0f / 3.0f, 0, 0, 0, 0, 1.5f, 1, 0, 0, -750, 0});
    // Half of the 90 degree angle has cotangent 1, which the aspect of 2 halves for x. Depth gives
    // 3 / (3 - 1) = 1.5.
    add("PerspectiveFov", *D3DXMatrixPerspectiveFovLH(&m, kQuarter, 2.0f, 1, 3),
        {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5f, 1, 0, 0, -1.5f, 0});
    // Inverse x matrix is the identity, for a matrix with turn, uneven scale and move.
    D3DXMATRIX turn, scale, move, inverse;
    D3DXMatrixRotationYawPitchRoll(&turn, 0.3f, 0.7f, -1.1f);
    D3DXMatrixScaling(&scale, 2, 3, 0.5f);
    D3DXMatrixTranslation(&move, 4, -5, 6);
    const D3DXMATRIX full = turn * scale * move;
    float determinant = 0;
    EXPECT_EQ(D3DXMatrixInverse(&inverse, &determinant, &full), &inverse);
    // Turning and moving leave the determinant alone, so it is the product of the scales: 2 x 3 x
    // 0.5 = 3.
    EXPECT_NEAR(determinant, 3.0f, 1e-4f);
    add("InverseTimesMatrix", inverse * full, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    add("MatrixTimesInverse", full * inverse, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    return cases;
}

TEST(D3DXMathTest, MatricesMatchTheHandWorkedOnes) {
    for (const SMatrixCase& c : MatrixCases()) {
        SCOPED_TRACE(c.name);
        ExpectMatrix(c.actual, c.expected);
    }
}

// Covers the edge cases: a matrix without an inverse, a vector without a length, and the
// difference between transforming a direction and a point.
TEST(D3DXMathTest, SingularMatrixHasNoInverseAndVectorsTransform) {
    D3DXMATRIX flat, out, before;
    D3DXMatrixScaling(&flat, 1, 0, 1);
    D3DXMatrixIdentity(&out);
    before = out;
    // Starts at a value that cannot be the answer, so the 0 expected below must have been written
    // by the call.
    float determinant = 5;
    EXPECT_EQ(D3DXMatrixInverse(&out, &determinant, &flat), nullptr);
    EXPECT_EQ(determinant, 0.0f);
    // A failed inversion returns null and leaves the output as it was, here the identity.
    ExpectMatrix(out, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

    D3DXVECTOR3 v(3, 0, 4), n;
    D3DXVec3Normalize(&n, &v);
    EXPECT_NEAR(n.x, 0.6f, 1e-6f);
    EXPECT_NEAR(n.z, 0.8f, 1e-6f);
    const D3DXVECTOR3 zero(0, 0, 0);
    // n still holds (0.6, 0, 0.8), so the call has to overwrite it. A division by the zero length
    // would give NaN, which does not compare equal to 0.
    D3DXVec3Normalize(&n, &zero);
    EXPECT_EQ(n.x + n.y + n.z, 0.0f);

    // A normal ignores the move; a point takes it, w undivided.
    D3DXMATRIX move, turn;
    D3DXMatrixTranslation(&move, 10, 20, 30);
    D3DXMatrixRotationX(&turn, std::numbers::pi_v<float> / 2);
    // Turn first, then move: up goes to (0, 0, 1), and a point then moves on to (10, 20, 31).
    const D3DXMATRIX m = turn * move;
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXVECTOR3 direction;
    D3DXVec3TransformNormal(&direction, &up, &m);
    EXPECT_NEAR(direction.x, 0, 1e-6f);
    EXPECT_NEAR(direction.y, 0, 1e-6f);
    EXPECT_NEAR(direction.z, 1, 1e-6f);
    D3DXVECTOR4 point;
    D3DXVec3Transform(&point, &up, &m);
    EXPECT_NEAR(point.x, 10, 1e-5f);
    EXPECT_NEAR(point.y, 20, 1e-5f);
    EXPECT_NEAR(point.z, 31, 1e-5f);
    EXPECT_EQ(point.w, 1.0f);
}

// Adds to the test device a way to make surfaces in system memory and to read single pixels from
// them, so results can be checked without drawing.
class D3DXSurfacesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dev.Device()); }

    CComRef<IDirect3DSurface9> SystemSurface(UINT w, UINT h, D3DFORMAT format) {
        CComRef<IDirect3DSurface9> s;
        EXPECT_EQ(m_dev->CreateOffscreenPlainSurface(w, h, format, D3DPOOL_SYSTEMMEM, s.Out(), nullptr),
                  D3D_OK);
        return s;
    }
    // Reads one pixel of the given size into the low bytes of a zeroed DWORD, so a 16-bit format
    // yields a value below 0x10000. Rows are stepped by Pitch, which may be larger than width x
    // bytes. The surface is unlocked again before returning, so calls can follow one another.
    static DWORD Pixel(IDirect3DSurface9* s, UINT x, UINT y, UINT bytes) {
        D3DLOCKED_RECT locked;
        DWORD value = 0;
        EXPECT_EQ(s->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::memcpy(&value, static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * bytes, bytes);
        s->UnlockRect();
        return value;
    }

    CGfxTestDevice m_dev;
};

TEST_F(D3DXSurfacesTest, BackBufferCopiesIntoASystemSurfaceOfAnotherFormat) {
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF8000, 1.0f, 0), D3D_OK);
    // Marks the last 10x10 pixels in blue, so that a shifted or upside-down copy can be told from
    // a right one.
    D3DRECT corner{790, 590, 800, 600};
    ASSERT_EQ(m_dev->Clear(1, &corner, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    CComRef<IDirect3DSurface9> back;
    ASSERT_EQ(m_dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Out()), D3D_OK);
    CComRef<IDirect3DSurface9> copy = SystemSurface(800, 600, D3DFMT_A4R4G4B4);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(copy.Get(), nullptr, nullptr, back.Get(), nullptr, nullptr,
                                         D3DX_FILTER_NONE, 0),
              D3D_OK);
    // Four bits are kept of each channel: FF, FF, 80, 00 becomes F, F, 8, 0.
    EXPECT_EQ(Pixel(copy.Get(), 0, 0, 2), 0xFF80u);  // no alpha in the source counts as opaque
    EXPECT_EQ(Pixel(copy.Get(), 799, 599, 2), 0xF00Fu);
}

TEST_F(D3DXSurfacesTest, BackBufferCopiesIntoASystemSurfaceOfItsOwnFormatRowForRow) {
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0), D3D_OK);
    D3DRECT corner{790, 590, 800, 600};
    ASSERT_EQ(m_dev->Clear(1, &corner, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    CComRef<IDirect3DSurface9> back;
    ASSERT_EQ(m_dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Out()), D3D_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
    // The format comes from the back buffer itself, so this copy needs no conversion of channels.
    CComRef<IDirect3DSurface9> copy = SystemSurface(800, 600, desc.Format);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(copy.Get(), nullptr, nullptr, back.Get(), nullptr, nullptr,
                                         D3DX_FILTER_NONE, 0),
              D3D_OK);
    // The top byte is masked off because the format may not carry alpha there.
    EXPECT_EQ(Pixel(copy.Get(), 0, 0, 4) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(Pixel(copy.Get(), 799, 599, 4) & 0xFFFFFF, 0x0000FFu);
    // An upside-down copy would put the blue corner here, at the top right.
    EXPECT_EQ(Pixel(copy.Get(), 799, 0, 4) & 0xFFFFFF, 0x123456u);
}

TEST_F(D3DXSurfacesTest, UncoveredPartIsTransparentAndColourKeyApplies) {
    CComRef<IDirect3DSurface9> small = SystemSurface(2, 2, D3DFMT_R5G6B5);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(small->LockRect(&locked, nullptr, 0), D3D_OK);
    auto* row0 = static_cast<WORD*>(locked.pBits);
    // Pitch counts bytes, so the step to the next row is taken on a BYTE pointer before the cast
    // back to WORD.
    auto* row1 = reinterpret_cast<WORD*>(static_cast<BYTE*>(locked.pBits) + locked.Pitch);
    row0[0] = 0xF800;  // red
    row0[1] = 0x07E0;  // green, keyed out below
    row1[0] = row1[1] = 0x001F;
    ASSERT_EQ(small->UnlockRect(), D3D_OK);
    CComRef<IDirect3DSurface9> big = SystemSurface(4, 4, D3DFMT_A8R8G8B8);
    // The key is a full ARGB colour. The green 0x07E0 expands to 0xFF00FF00, matches it and
    // becomes 0. Without a filter nothing is stretched: the 2x2 source fills the top left corner
    // and the rest of the 4x4 target turns to 0.
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(big.Get(), nullptr, nullptr, small.Get(), nullptr, nullptr,
                                         D3DX_FILTER_NONE, 0xFF00FF00),
              D3D_OK);
    EXPECT_EQ(Pixel(big.Get(), 0, 0, 4), 0xFFFF0000u);
    EXPECT_EQ(Pixel(big.Get(), 1, 0, 4), 0u);
    EXPECT_EQ(Pixel(big.Get(), 1, 1, 4), 0xFF0000FFu);
    EXPECT_EQ(Pixel(big.Get(), 3, 3, 4), 0u);
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(big.Get(), nullptr, nullptr, small.Get(), nullptr, nullptr, 5, 0),
              D3DERR_INVALIDCALL);
}

TEST_F(D3DXSurfacesTest, FillTextureGivesEveryLevelItsColour) {
    CComRef<IDirect3DTexture9> system;
    ASSERT_EQ(m_dev->CreateTexture(4, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, system.Out(), nullptr),
              D3D_OK);
    // The callback gets the centre of each texel in 0..1 and returns red, green, blue, alpha.
    // Texel (1, 0) of 4x4 gives 0.375 x 255 = 96 = 0x60 and 0.125 x 255 = 32 = 0x20.
    auto gradient = [](D3DXVECTOR4* out, const D3DXVECTOR2* coord, const D3DXVECTOR2*, void*) {
        *out = D3DXVECTOR4(coord->x, coord->y, 1.0f, 0.5f);
    };
    ASSERT_EQ(D3DXFillTexture(system.Get(), gradient, nullptr), D3D_OK);
    CComRef<IDirect3DSurface9> level;
    ASSERT_EQ(system->GetSurfaceLevel(0, level.Out()), D3D_OK);
    EXPECT_EQ(Pixel(level.Get(), 1, 0, 4), 0x806020FFu);  // centre (0.375, 0.125)
    ASSERT_EQ(system->GetSurfaceLevel(1, level.Out()), D3D_OK);
    EXPECT_EQ(Pixel(level.Get(), 1, 1, 4), 0x80BFBFFFu);  // centre (0.75, 0.75)

    // A default-pool texture is filled too; here cleared to transparent black after an upload.
    CComRef<IDirect3DTexture9> video =
        m_dev.MakeTexture(4, 4, D3DFMT_A8R8G8B8, std::vector<DWORD>(16, 0xFFFFFFFF));
    auto clear = [](D3DXVECTOR4* out, const D3DXVECTOR2*, const D3DXVECTOR2*, void*) {
        *out = D3DXVECTOR4(0, 0, 0, 0);
    };
    ASSERT_EQ(D3DXFillTexture(video.Get(), clear, nullptr), D3D_OK);
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
    ASSERT_EQ(m_dev->SetTexture(0, video.Get()), D3D_OK);
    // Covers pixels 0 to 3 each way, one texel to a pixel. With source-alpha blending a cleared
    // texel leaves the grey alone, while the white uploaded at first would show.
    m_dev.DrawQuad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF);
    ASSERT_EQ(m_dev->SetTexture(0, nullptr), D3D_OK);
    EXPECT_EQ(m_dev.TargetPixel(1, 1), 0xFF808080u);
}

}  // namespace
