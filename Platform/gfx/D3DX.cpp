/*
 * Builds and applies 4x4 transforms on the CPU, and copies or fills surfaces by way of byte
 * buffers in memory. Vectors are rows, so the product a x b applies a first, and the rotation,
 * camera and projection matrices are laid out to match. The surface copy and the texture fill
 * follow one path: they cast the interface to its GL class, take the device mutex, convert pixels
 * through 32-bit ARGB into a buffer in the target's format and hand that to WriteRect. The maths
 * functions keep no state between calls, while the two pixel functions hold the mutex until they
 * return.
 */
#include "Platform/gfx/D3DX.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "Platform/gfx/GlDevice.h"
#include "Platform/gfx/GlFormats.h"
#include "Platform/gfx/GlResources.h"

using Platform::Gfx::CGlSurface;
using Platform::Gfx::CGlTexture;
using Platform::Gfx::SFormatInfo;

// The arguments fill the matrix row by row, so m41, m42 and m43 are the translation that a row
// vector picks up.
D3DXMATRIX::D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                       float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
    : D3DMATRIX{{{m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44}}} {}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& other) const {
    D3DXMATRIX out;
    D3DXMatrixMultiply(&out, this, &other);
    return out;
}

// Passes this as both output and left operand, which works only because D3DXMatrixMultiply builds
// its result in a local first.
D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& other) {
    D3DXMatrixMultiply(this, this, &other);
    return *this;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    // The product is collected here and stored at the end. Writing straight into out would
    // overwrite elements that later sums still read when out is a or b.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                        a->m[i][3] * b->m[3][j];
        }
    }
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float x, float y, float z) {
    *out = D3DXMATRIX(x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1);
    return out;
}

// The angle is in radians. Row 0 is where the X axis goes, so a quarter turn takes (1, 0, 0) to
// (0, 1, 0).
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

// A quarter turn takes Y to Z: row 1 becomes (0, 0, 1).
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return out;
}

// The minus sign sits in row 0, unlike in the X and Z rotations, because a quarter turn here takes
// Z to X: row 2 becomes (1, 0, 0).
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
    D3DXMATRIX z, x, y;
    D3DXMatrixRotationZ(&z, roll);
    D3DXMatrixRotationX(&x, pitch);
    D3DXMatrixRotationY(&y, yaw);
    *out = z * x * y;
    return out;
}

// Divides the adjugate by the determinant. For a scaling by (2, 1, 1) the determinant is 2 and the
// first cofactor is 1, which gives 0.5 in the first element. The input is copied before anything
// is written, so out may be m.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
    // Cofactors in double, so that near-singular scene matrices keep their precision.
    double a[4][4], inv[4][4];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            a[i][j] = m->m[i][j];
    }
    // Determinant of the 3x3 matrix left after dropping one row and one column. ri and rj advance
    // only past the entries that are kept, which packs them without a gap.
    auto minor3 = [&](int row, int col) {
        double r[3][3];
        for (int i = 0, ri = 0; i < 4; ++i) {
            if (i == row) continue;
            for (int j = 0, rj = 0; j < 4; ++j) {
                if (j == col) continue;
                r[ri][rj++] = a[i][j];
            }
            ++ri;
        }
        return r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
               r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
               r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    };
    double det = 0;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const double cofactor = ((i + j) & 1 ? -1.0 : 1.0) * minor3(i, j);
            inv[j][i] = cofactor;  // the adjugate is the transposed cofactor matrix
            // Expansion along row 0 gives the determinant from cofactors that are needed anyway.
            if (i == 0) det += a[0][j] * cofactor;
        }
    }
    // Stored before the zero test, so the caller gets the determinant even when the function
    // returns null.
    if (determinant) *determinant = static_cast<float>(det);
    // Only an exact zero counts as singular; a tiny determinant still yields an inverse, with
    // large elements.
    if (det == 0.0) return nullptr;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            out->m[i][j] = static_cast<float>(inv[i][j] / det);
    }
    return out;
}

namespace {

D3DXVECTOR3 Sub(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The order of the operands sets the sign: X cross Y is Z, Y cross X is -Z.
D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
D3DXVECTOR3 Normalize(const D3DXVECTOR3& v) {
    float length = std::sqrt(Dot(v, v));
    // The test avoids a division by zero and hands a vector of length 0 back as it came.
    return length > 0 ? D3DXVECTOR3{v.x / length, v.y / length, v.z / length} : v;
}

}  // namespace

// The view axes become the columns, and the last row holds minus the eye's position along each
// axis, so the eye itself lands on the origin. up need not be perpendicular to the view direction,
// but it must not be parallel to it: the cross product would be zero, and the x and y axes with
// it.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    const D3DXVECTOR3 z = Normalize(Sub(*at, *eye));
    const D3DXVECTOR3 x = Normalize(Cross(*up, z));
    // Needs no normalizing, as z and x are already perpendicular and of unit length.
    const D3DXVECTOR3 y = Cross(z, x);
    *out = D3DXMATRIX(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -Dot(x, *eye), -Dot(y, *eye),
                      -Dot(z, *eye), 1);
    return out;
}

// fovY is the full vertical angle in radians: 90 degrees gives a yScale of 1, and an aspect of 2
// then gives an xScale of 0.5. The 1 in the third row copies view z into w for the later divide.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar) {
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    const float xScale = yScale / aspect;
    // Maps depth to 0..1 after the divide by w. With zNear 1 and zFar 101 this is 1.01: z = 1
    // gives 1.01 - 1.01 = 0, and z = 101 gives (102.01 - 1.01) / 101 = 1. The two planes must
    // differ.
    const float depth = zFar / (zFar - zNear);
    *out = D3DXMATRIX(xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, depth, 1, 0, 0, -zNear * depth, 0);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* out, float width, float height, float zNear, float zFar) {
    const float depth = zFar / (zFar - zNear);
    *out = D3DXMATRIX(2.0f * zNear / width, 0, 0, 0, 0, 2.0f * zNear / height, 0, 0, 0, 0, depth, 1, 0, 0,
                      -zNear * depth, 0);
    return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    *out = Normalize(*v);
    return out;
}

// Applies the upper 3x3 as it stands and does not renormalize, so a scaling matrix changes the
// length of the result.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    *out = D3DXVECTOR3{v->x * m->_11 + v->y * m->_21 + v->z * m->_31,
                       v->x * m->_12 + v->y * m->_22 + v->z * m->_32,
                       v->x * m->_13 + v->y * m->_23 + v->z * m->_33};
    return out;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    *out = D3DXVECTOR4{v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + m->_41,
                       v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + m->_42,
                       v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + m->_43,
                       v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + m->_44};
    return out;
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const float x = v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + m->_41;
    const float y = v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + m->_42;
    const float z = v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + m->_43;
    // Stays 1 for matrices whose last column is (0, 0, 0, 1), so the divide matters only for
    // projections.
    const float w = v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + m->_44;
    *out = w != 0.0f ? D3DXVECTOR3{x / w, y / w, z / w} : D3DXVECTOR3{x, y, z};
    return out;
}

D3DXVECTOR3* D3DXVec3TransformCoordArray(D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* v, UINT vStride,
                                         const D3DXMATRIX* m, UINT count) {
    auto* o = reinterpret_cast<BYTE*>(out);
    auto* i = reinterpret_cast<const BYTE*>(v);
    for (UINT n = 0; n < count; ++n, o += outStride, i += vStride) {
        D3DXVECTOR3 in;
        // Copying through locals asks no alignment of the strided data and lets the output
        // overwrite its own input element. Bytes between the vectors are left alone.
        std::memcpy(&in, i, sizeof in);
        D3DXVECTOR3 result;
        D3DXVec3TransformCoord(&result, &in, m);
        std::memcpy(o, &result, sizeof result);
    }
    return out;
}

namespace {

// Rejects empty and inverted rectangles too. The sign tests come first, so right and bottom are
// known to be positive when they are cast to unsigned.
bool RectInside(const RECT& r, const D3DSURFACE_DESC& d) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           static_cast<UINT>(r.right) <= d.Width && static_cast<UINT>(r.bottom) <= d.Height;
}

}  // namespace

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette,
                                   const RECT* destRect, IDirect3DSurface9* source,
                                   const PALETTEENTRY* sourcePalette, const RECT* sourceRect, DWORD filter,
                                   D3DCOLOR colorKey) {
    auto* d = dynamic_cast<CGlSurface*>(dest);
    auto* s = dynamic_cast<CGlSurface*>(source);
    // Only the low byte selects the filter; higher flag bits are ignored. A filter of 0 or
    // 0xFFFFFFFF becomes 0 or 0xFF and is refused below.
    filter &= 0xFF;
    // The casts give null for a null pointer or a foreign class, so those tests must precede the
    // calls on d and s. Both surfaces must share a device, since only one mutex is taken.
    if (!d || !s || d->Device() != s->Device() || destPalette || sourcePalette || d->IsDepth() ||
        s->IsDepth() || (filter != D3DX_FILTER_NONE && filter != D3DX_FILTER_POINT)) {
        return D3DERR_INVALIDCALL;
    }
    std::lock_guard lock(d->Device()->Mutex());
    const D3DSURFACE_DESC& sd = s->Desc();
    const D3DSURFACE_DESC& dd = d->Desc();
    const RECT from =
        sourceRect ? *sourceRect : RECT{0, 0, static_cast<LONG>(sd.Width), static_cast<LONG>(sd.Height)};
    const RECT to =
        destRect ? *destRect : RECT{0, 0, static_cast<LONG>(dd.Width), static_cast<LONG>(dd.Height)};
    if (!RectInside(from, sd) || !RectInside(to, dd)) return D3DERR_INVALIDCALL;

    const SFormatInfo& sf = s->Format();
    const UINT sw = static_cast<UINT>(from.right - from.left), sh = static_cast<UINT>(from.bottom - from.top);
    const UINT sourcePitch = Platform::Gfx::RowPitch(sf, sw);
    std::vector<BYTE> sourceBits(static_cast<size_t>(sourcePitch) * sh);
    // The source is read out in full before dest is written, so the two may be the same surface
    // with overlapping rectangles. A failed read leaves dest untouched.
    HRESULT hr = s->ReadRect(from, sourceBits.data(), sourcePitch);
    if (FAILED(hr)) return hr;

    const SFormatInfo& df = d->Format();
    const UINT dw = static_cast<UINT>(to.right - to.left), dh = static_cast<UINT>(to.bottom - to.top);
    // One format at one size without a colour key reads back as it is: a pixel's trip through ARGB
    // would give the same bits, at the cost of a pass per channel over a screen-sized copy.
    if (df.format == sf.format && dw == sw && dh == sh && !colorKey)
        return d->WriteRect(to, sourceBits.data(), sourcePitch);
    const UINT destPitch = Platform::Gfx::RowPitch(df, dw);
    std::vector<BYTE> destBits(static_cast<size_t>(destPitch) * dh);
    for (UINT y = 0; y < dh; ++y) {
        for (UINT x = 0; x < dw; ++x) {
            UINT sx = x, sy = y;
            if (filter == D3DX_FILTER_POINT) {
                // Scales with the fraction dropped: from 4 texels to 8, x = 5 reads texel 20 / 8 =
                // 2. The 64-bit product cannot overflow, and x < dw keeps the result below sw.
                sx = static_cast<UINT>(static_cast<ULONGLONG>(x) * sw / dw);
                sy = static_cast<UINT>(static_cast<ULONGLONG>(y) * sh / dh);
            }
            DWORD argb = 0;
            // Fails only for an unscaled copy whose destination is larger than the source; argb
            // then stays 0.
            if (sx < sw && sy < sh) {
                argb = Platform::Gfx::PixelToArgb(
                    sf, &sourceBits[static_cast<size_t>(sy) * sourcePitch + sx * sf.bytes]);
                // Compares all four channels exactly, alpha included, and before conversion to the
                // destination format.
                if (colorKey && argb == colorKey) argb = 0;
            }
            Platform::Gfx::ArgbToPixel(df, argb,
                                       &destBits[static_cast<size_t>(y) * destPitch + x * df.bytes]);
        }
    }
    return d->WriteRect(to, destBits.data(), destPitch);
}

// Calls function once per texel of each level, so smaller levels are computed afresh and not
// scaled down from larger ones. The calls run with the device mutex held: function must not wait
// for another thread that needs it.
HRESULT D3DXFillTexture(IDirect3DTexture9* texture, LPD3DXFILL2D function, void* data) {
    auto* t = dynamic_cast<CGlTexture*>(texture);
    if (!t || !function) return D3DERR_INVALIDCALL;
    std::lock_guard lock(t->Device()->Mutex());
    for (UINT level = 0; level < t->GetLevelCount(); ++level) {
        CGlSurface* surface = t->LevelSurface(level);
        const SFormatInfo& format = surface->Format();
        const UINT w = surface->Desc().Width, h = surface->Desc().Height;
        const UINT pitch = Platform::Gfx::RowPitch(format, w);
        std::vector<BYTE> bits(static_cast<size_t>(pitch) * h);
        const D3DXVECTOR2 texelSize(1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
        for (UINT y = 0; y < h; ++y) {
            for (UINT x = 0; x < w; ++x) {
                // The half moves the sample to the texel centre: a level 4 texels wide is sampled
                // at 0.125, 0.375, 0.625 and 0.875.
                D3DXVECTOR2 coord((static_cast<float>(x) + 0.5f) * texelSize.x,
                                  (static_cast<float>(y) + 0.5f) * texelSize.y);
                // Starts as all zeros, so components the function leaves unset count as 0.
                D3DXVECTOR4 value;
                function(&value, &coord, &texelSize, data);
                // Clamping keeps each channel within 8 bits, so it cannot spill into its neighbour
                // when packed. 0.5 becomes 127.5 and rounds to 128.
                auto channel = [](float v) {
                    return static_cast<DWORD>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
                };
                DWORD argb = channel(value.w) << 24 | channel(value.x) << 16 | channel(value.y) << 8 |
                             channel(value.z);
                Platform::Gfx::ArgbToPixel(format, argb,
                                           &bits[static_cast<size_t>(y) * pitch + x * format.bytes]);
            }
        }
        HRESULT hr =
            surface->WriteRect(RECT{0, 0, static_cast<LONG>(w), static_cast<LONG>(h)}, bits.data(), pitch);
        // Stops at the first failure; levels already written keep their new contents.
        if (FAILED(hr)) return hr;
    }
    return D3D_OK;
}
