// The OpenGL side of the device: objects, copies, clears and drawing.
#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "Platform/gfx/GlApi.h"
#include "Platform/gfx/GlDevice.h"

namespace Platform::Gfx {
namespace {

// A full 800x600 screen of sprites is a few hundred quads of 168 bytes, so a stream holds several
// frames and comes round again long after its draws are done; a larger draw grows its stream.
constexpr GLsizeiptr kVertexStreamBytes = 256 << 10;
// The largest copy that an upload of a format without alpha makes at once.
constexpr size_t kOpaqueBandBytes = 256 << 10;

bool RectInside(const RECT& r, UINT width, UINT height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           static_cast<UINT>(r.right) <= width && static_cast<UINT>(r.bottom) <= height;
}

RECT WholeRect(const D3DSURFACE_DESC& desc) {
    return RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
}

bool RectEquals(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

UINT FvfSize(DWORD fvf) {
    UINT size;
    if (fvf & D3DFVF_XYZRHW) {
        size = 16;
    } else if (fvf & D3DFVF_XYZ) {
        size = 12 + ((fvf & D3DFVF_NORMAL) ? 12 : 0);
    } else {
        return 0;
    }
    return size + ((fvf & D3DFVF_DIFFUSE) ? 4 : 0) + 8 * ((fvf >> 8) & 0xF);
}

GLint AddressMode(DWORD mode) {
    switch (mode) {
        case D3DTADDRESS_MIRROR:
            return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP:
            return GL_CLAMP_TO_EDGE;
        default:
            return GL_REPEAT;
    }
}

void ColorUniform(GLint location, const D3DCOLORVALUE& c) {
    gl.Uniform4f(location, c.r, c.g, c.b, c.a);
}

void ColorUniform(GLint location, D3DCOLOR c) {
    gl.Uniform4f(location, static_cast<float>((c >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((c >> 8) & 0xFF) / 255.0f, static_cast<float>(c & 0xFF) / 255.0f,
                 static_cast<float>(c >> 24) / 255.0f);
}

// a times b, row vectors as Direct3D.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            r.m[i][j] =
                a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    }
    return r;
}

// The inverse of the upper 3x3 of m, row by row; zero when m is singular there.
void Inverse3(const D3DMATRIX& m, float (&out)[9]) {
    const float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32,
                i = m._33;
    const float ca = e * i - f * h, cb = f * g - d * i, cc = d * h - e * g;
    const float det = a * ca + b * cb + c * cc;
    if (det == 0.0f) {
        std::fill(std::begin(out), std::end(out), 0.0f);
        return;
    }
    const float k = 1.0f / det;
    const float r[9] = {ca, c * h - b * i, b * f - c * e, cb, a * i - c * g, c * d - a * f,
                        cc, b * g - a * h, a * e - b * d};
    for (int n = 0; n < 9; ++n)
        out[n] = r[n] * k;
}

GLenum BlendFactor(DWORD blend) {
    switch (blend) {
        case D3DBLEND_ZERO:
            return GL_ZERO;
        case D3DBLEND_SRCCOLOR:
            return GL_SRC_COLOR;
        case D3DBLEND_SRCALPHA:
            return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA:
            return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTCOLOR:
            return GL_DST_COLOR;
        default:
            return GL_ONE;
    }
}

GLenum BlendEquation(DWORD op) {
    return op == D3DBLENDOP_REVSUBTRACT ? GL_FUNC_REVERSE_SUBTRACT : GL_FUNC_ADD;
}

GLenum CompareFunc(DWORD func) {
    switch (func) {
        case D3DCMP_NEVER:
            return GL_NEVER;
        case D3DCMP_LESS:
            return GL_LESS;
        case D3DCMP_EQUAL:
            return GL_EQUAL;
        case D3DCMP_LESSEQUAL:
            return GL_LEQUAL;
        case D3DCMP_GREATER:
            return GL_GREATER;
        case D3DCMP_NOTEQUAL:
            return GL_NOTEQUAL;
        case D3DCMP_GREATEREQUAL:
            return GL_GEQUAL;
        default:
            return GL_ALWAYS;
    }
}

// A copy of a texture this large is worth a switch of framebuffers to reach the rasteriser's fast path.
constexpr LONGLONG kLargeCopyPixels = 256 * 256;

// Formats without alpha keep alpha 1 in OpenGL storage, so that copies into formats with alpha and
// samples of the texture see it opaque.
bool StoresOpaque(const SFormatInfo& format) {
    return format.alpha == 0;
}

// Whether every pixel of the rows holds its format's full alpha.
bool RowsOpaque(const SFormatInfo& format, const BYTE* rows, UINT pitch, UINT width, UINT height) {
    if (format.alpha == 0 || (format.bytes != 4 && format.bytes != 2)) return false;
    for (UINT y = 0; y < height; ++y) {
        const BYTE* row = rows + static_cast<size_t>(y) * pitch;
        DWORD all = ~0u;
        if (format.bytes == 4) {
            for (UINT x = 0; x < width; ++x) {
                DWORD pixel;
                std::memcpy(&pixel, row + size_t{x} * 4, 4);
                all &= pixel;
            }
        } else {
            for (UINT x = 0; x < width; ++x) {
                WORD pixel;
                std::memcpy(&pixel, row + size_t{x} * 2, 2);
                all &= pixel;
            }
        }
        if ((all & format.alpha) != format.alpha) return false;
    }
    return true;
}

// Direct3D's alpha test of an 8-bit alpha against its reference.
bool PassesAlphaTest(DWORD func, DWORD alpha, DWORD ref) {
    switch (func) {
        case D3DCMP_NEVER:
            return false;
        case D3DCMP_LESS:
            return alpha < ref;
        case D3DCMP_EQUAL:
            return alpha == ref;
        case D3DCMP_LESSEQUAL:
            return alpha <= ref;
        case D3DCMP_GREATER:
            return alpha > ref;
        case D3DCMP_NOTEQUAL:
            return alpha != ref;
        case D3DCMP_GREATEREQUAL:
            return alpha >= ref;
        default:
            return true;
    }
}

bool RectWithin(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Where a pre-transformed triangle list's texture coordinates, at byte offset `coords` of each vertex,
// step one texel a pixel across a width x height texture with every pixel centre on a texel centre:
// there linear filtering weighs one texel alone, as nearest sampling takes it. Answers the box of
// texels its pixels take (inside or outside the texture), or false.
bool TexelExact(const BYTE* vertices, UINT count, UINT stride, UINT coords, UINT width, UINT height,
                RECT* texels) {
    // Inside these bounds the differences below are exact in double.
    constexpr double kLimit = 1 << 20;
    double du = 0, dv = 0, left = 0, top = 0, right = 0, bottom = 0;
    float rhw = 0;
    for (UINT i = 0; i < count; ++i) {
        const BYTE* v = vertices + static_cast<size_t>(i) * stride;
        float p[4], t[2];
        std::memcpy(p, v, sizeof p);
        std::memcpy(t, v + coords, sizeof t);
        if (!(std::fabs(p[0]) < kLimit && std::fabs(p[1]) < kLimit && std::fabs(t[0]) < kLimit &&
              std::fabs(t[1]) < kLimit)) {
            return false;
        }
        const double x = p[0], y = p[1];
        const double u = static_cast<double>(t[0]) * width - x, w = static_cast<double>(t[1]) * height - y;
        if (i == 0) {
            du = u;
            dv = w;
            rhw = p[3];
            left = right = x;
            top = bottom = y;
        } else if (u != du || w != dv || p[3] != rhw) {
            // Not one texel a pixel, or perspective between unequal depths.
            return false;
        }
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    // Pixel centres sit at whole coordinates, texel centres half a texel in.
    const double ou = du - 0.5, ov = dv - 0.5;
    if (ou != std::floor(ou) || ov != std::floor(ov)) return false;
    // The pixel centres inside the vertices' box, edges included.
    *texels = RECT{static_cast<LONG>(std::ceil(left) + ou), static_cast<LONG>(std::ceil(top) + ov),
                   static_cast<LONG>(std::floor(right) + ou + 1), static_cast<LONG>(std::floor(bottom) + ov + 1)};
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Context and object bookkeeping

void CGlDevice::InrInitGlState() {
    m_cache = SGlCache{};
    // The vertex streams take their storage now: a software driver clears a fresh store, page by
    // page, which would cost a frame tens of milliseconds if it came mid-scene.
    for (SVertexStream& stream : m_vertexStreams) {
        gl.GenBuffers(1, &stream.buffer);
        gl.BindBuffer(GL_ARRAY_BUFFER, stream.buffer);
        gl.BufferData(GL_ARRAY_BUFFER, kVertexStreamBytes, nullptr, GL_STREAM_DRAW);
        stream.capacity = kVertexStreamBytes;
    }
    m_cache.arrayBuffer = m_vertexStreams[kVertexStreams - 1].buffer;
    m_vertexStream = 0;
    m_vertexOffset = 0;
    gl.GenSamplers(kStages, m_samplers);
    gl.GenSamplers(kStages, m_nearestSamplers);
    gl.GenFramebuffers(1, &m_scratchFbo);
    for (UINT s = 0; s < kStages; ++s) {
        gl.BindSampler(s, m_samplers[s]);
        m_nearestBound[s] = false;
        gl.SamplerParameteri(m_nearestSamplers[s], GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.SamplerParameteri(m_nearestSamplers[s], GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    }
    m_anisotropy = SDL_GL_ExtensionSupported("GL_EXT_texture_filter_anisotropic") ||
                   SDL_GL_ExtensionSupported("GL_ARB_texture_filter_anisotropic");
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A vertex without a diffuse colour is white; a missing texture coordinate set reads (0, 0).
    gl.VertexAttrib4f(1, 1.0f, 1.0f, 1.0f, 1.0f);
    gl.FrontFace(GL_CCW);
    // Direct3D's flat shading takes a triangle's first vertex.
    gl.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl.DepthRange(0.0, 1.0);
    // Match the cache to the context's defaults that the cache cannot assume.
    gl.Disable(GL_BLEND);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_SCISSOR_TEST);
    gl.Enable(GL_MULTISAMPLE);
    gl.DepthFunc(GL_LESS);
    gl.DepthMask(GL_TRUE);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.BlendFunc(GL_ONE, GL_ZERO);
    gl.BlendEquation(GL_FUNC_ADD);
    gl.CullFace(GL_BACK);
    gl.ActiveTexture(GL_TEXTURE0);
}

bool CGlDevice::EnterGl() {
    if (!InrEnterContext()) return false;
    // What comes now must see the recorded draws done, and the frame is no longer known by its record.
    if (m_recording) InrReplayRecord();
    m_frameTainted = true;
    return true;
}

bool CGlDevice::InrEnterContext() {
    if (!OnDeviceThread() || !m_context) return false;
    if (SDL_GL_GetCurrentContext() != m_context && SDL_GL_MakeCurrent(m_window, m_context) != 0) return false;
    if (m_hasPending.load(std::memory_order_relaxed)) InrProcessPendingDeletes();
    InrDrainGlErrors();
    return true;
}

void CGlDevice::InrProcessPendingDeletes() {
    std::vector<SPendingDelete> pending;
    {
        std::lock_guard lock(m_pendingMutex);
        pending.swap(m_pending);
        m_hasPending = false;
    }
    for (const SPendingDelete& p : pending)
        InrDeleteGl(p.kind, p.name);
}

void CGlDevice::InrDeleteGl(int kind, GLuint name) {
    if (!name || m_destroying) return;
    if (!OnDeviceThread() ||
        (SDL_GL_GetCurrentContext() != m_context && SDL_GL_MakeCurrent(m_window, m_context) != 0)) {
        std::lock_guard lock(m_pendingMutex);
        m_pending.push_back({kind, name});
        m_hasPending = true;
        return;
    }
    // OpenGL unbinds what it deletes; the cache follows.
    switch (kind) {
        case kDeleteTexture:
            for (GLuint& bound : m_cache.textures) {
                if (bound == name) bound = 0;
            }
            gl.DeleteTextures(1, &name);
            break;
        case kDeleteRenderbuffer:
            gl.DeleteRenderbuffers(1, &name);
            break;
        default:
            if (m_cache.drawFbo == name) m_cache.drawFbo = 0;
            if (m_cache.readFbo == name) m_cache.readFbo = 0;
            gl.DeleteFramebuffers(1, &name);
            break;
    }
}

void CGlDevice::ReleaseSurfaceGl(CGlSurface* surface) {
    InrDeleteGl(kDeleteFramebuffer, surface->m_fbo);
    InrDeleteGl(kDeleteTexture, surface->m_tex);
    InrDeleteGl(kDeleteRenderbuffer, surface->m_rbo);
    surface->m_fbo = surface->m_tex = surface->m_rbo = 0;
    surface->m_attachedDepth = 0;
    surface->m_depthClearPending = false;
    m_glStorageBytes -= std::exchange(surface->m_glBytes, 0);
}

void CGlDevice::ReleaseTextureGl(CGlTexture* texture) {
    for (auto& level : texture->m_levels) {
        InrDeleteGl(kDeleteFramebuffer, level->m_fbo);
        level->m_fbo = 0;
        level->m_attachedDepth = 0;
    }
    InrDeleteGl(kDeleteTexture, texture->m_tex);
    texture->m_tex = 0;
    texture->m_glOpaque = {};
    m_glStorageBytes -= std::exchange(texture->m_glBytes, 0);
}

bool CGlDevice::InrDrainGlErrors() {
    bool oom = false;
    for (GLenum e = gl.GetError(); e != GL_NO_ERROR; e = gl.GetError()) {
        if (e == GL_OUT_OF_MEMORY) {
            oom = true;
        } else {
            ++m_glErrors;
        }
    }
    return oom;
}

ULONGLONG CGlDevice::GlErrorCount() {
    std::lock_guard lock(m_mutex);
    if (EnterGl()) InrDrainGlErrors();
    return m_glErrors;
}

ULONGLONG CGlDevice::CompiledPrograms() {
    std::lock_guard lock(m_mutex);
    return m_shaders.Compiled();
}

void CGlDevice::InrBindUploadTexture(GLuint texture) {
    InrBindTexture(kUploadUnit, texture);
    // Uploads and mipmap generation act on the active unit, which a cached binding leaves as it was.
    InrSetActiveUnit(kUploadUnit);
}

void CGlDevice::InrClearGlImage(GLuint texture, GLint level, GLuint renderbuffer, bool depth, bool opaque,
                                const RECT* area) {
    InrSetDrawFbo(m_scratchFbo);
    GLenum attachment = depth ? GL_DEPTH_ATTACHMENT : GL_COLOR_ATTACHMENT0;
    if (texture) {
        gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture, level);
    } else {
        gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer);
    }
    gl.DrawBuffer(depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
    if (area) {
        InrSetScissor(true, area->left, area->top, area->right - area->left, area->bottom - area->top);
    } else {
        InrSetScissor(false);
    }
    if (depth) {
        InrSetDepthMask(true);
        gl.ClearDepth(1.0);
        gl.Clear(GL_DEPTH_BUFFER_BIT);
    } else {
        InrSetColorMask(0xF);
        gl.ClearColor(0.0f, 0.0f, 0.0f, opaque ? 1.0f : 0.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
    }
    if (area) InrSetScissor(false);
    // Detached again so that the scratch framebuffer holds nothing alive.
    if (texture) {
        gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
    } else {
        gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, attachment, GL_RENDERBUFFER, 0);
    }
}

bool CGlDevice::EnsureSurfaceGl(CGlSurface* surface) {
    if (surface->m_container) return EnsureTextureGl(surface->m_container);
    if (!surface->IsGl()) return false;
    if (surface->m_tex || surface->m_rbo) return true;
    const D3DSURFACE_DESC& desc = surface->Desc();
    const GLsizei width = static_cast<GLsizei>(desc.Width), height = static_cast<GLsizei>(desc.Height);
    InrDrainGlErrors();
    if (surface->IsDepth() || surface->IsMultisampled()) {
        GLenum internal = surface->IsDepth() ? GL_DEPTH_COMPONENT16 : GL_RGBA8;
        gl.GenRenderbuffers(1, &surface->m_rbo);
        gl.BindRenderbuffer(GL_RENDERBUFFER, surface->m_rbo);
        if (surface->IsMultisampled()) {
            gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(desc.MultiSampleType),
                                              internal, width, height);
        } else {
            gl.RenderbufferStorage(GL_RENDERBUFFER, internal, width, height);
        }
        gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    } else {
        gl.GenTextures(1, &surface->m_tex);
        InrBindUploadTexture(surface->m_tex);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        if (StoresOpaque(surface->Format())) gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        // Stored in the textures' and the window's texel order, so that copies between them (the
        // present's flipped blit above all) need no swizzle: the driver then copies rows instead of
        // compiling a converting blit shader on the first frame.
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    }
    if (InrDrainGlErrors()) {
        ReleaseSurfaceGl(surface);
        return false;
    }
    InrClearGlImage(surface->m_tex, 0, surface->m_rbo, surface->IsDepth(), StoresOpaque(surface->Format()));
    surface->m_glBytes = (surface->IsDepth() ? 2ull : 4ull) * desc.Width * desc.Height *
                         std::max<ULONGLONG>(1, desc.MultiSampleType);
    m_glStorageBytes += surface->m_glBytes;
    return true;
}

bool CGlDevice::EnsureTextureGl(CGlTexture* texture, bool written) {
    if (texture->m_pool != D3DPOOL_DEFAULT) return false;
    if (texture->m_tex) return true;
    InrDrainGlErrors();
    gl.GenTextures(1, &texture->m_tex);
    InrBindUploadTexture(texture->m_tex);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(texture->m_glLevels - 1));
    const SFormatInfo& format = *FindFormat(texture->m_format);
    if (StoresOpaque(format)) gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    // Eight-bit channels in the unsized form, with the uploads' layout as the hint: a driver may
    // then keep texels in that order and copy rows as they come instead of swizzling each texel.
    const GLint internal = format.bytes == 4 ? GL_RGBA : GL_RGBA8;
    for (UINT level = 0; level < texture->m_glLevels; ++level) {
        gl.TexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), internal,
                      static_cast<GLsizei>(std::max(1u, texture->m_width >> level)),
                      static_cast<GLsizei>(std::max(1u, texture->m_height >> level)), 0, format.glFormat,
                      format.glType, nullptr);
    }
    if (InrDrainGlErrors()) {
        ReleaseTextureGl(texture);
        return false;
    }
    texture->m_glNonzero =
        written ? RECT{0, 0, static_cast<LONG>(texture->m_width), static_cast<LONG>(texture->m_height)}
                : RECT{};
    texture->m_glOpaque = {};
    for (UINT level = 0; level < texture->m_glLevels; ++level) {
        if (!written) InrClearGlImage(texture->m_tex, static_cast<GLint>(level), 0, false, StoresOpaque(format));
        texture->m_glBytes +=
            4ull * std::max(1u, texture->m_width >> level) * std::max(1u, texture->m_height >> level);
    }
    m_glStorageBytes += texture->m_glBytes;
    texture->m_mipsStale = false;
    return true;
}

GLuint CGlDevice::InrSurfaceFbo(CGlSurface* surface) {
    if (surface->m_fbo) return surface->m_fbo;
    if (surface->IsDepth() || !EnsureSurfaceGl(surface)) return 0;
    GLuint fbo = 0;
    gl.GenFramebuffers(1, &fbo);
    InrSetDrawFbo(fbo);
    if (surface->m_rbo) {
        gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                   surface->m_rbo);
    } else {
        GLuint texture = surface->m_container ? surface->m_container->m_tex : surface->m_tex;
        gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture,
                                static_cast<GLint>(surface->m_level));
    }
    surface->m_fbo = fbo;
    surface->m_attachedDepth = 0;
    return fbo;
}

void CGlDevice::InrMarkWritten(CGlSurface* surface) {
    if (surface->m_container) surface->m_container->MarkWritten();
}

GLuint CGlDevice::InrResolve(CGlSurface* surface) {
    const D3DSURFACE_DESC& desc = surface->Desc();
    if (!m_resolveTemp || m_resolveTemp->Desc().Width != desc.Width ||
        m_resolveTemp->Desc().Height != desc.Height) {
        if (m_resolveTemp) m_resolveTemp->UnbindRef();
        D3DSURFACE_DESC temp{desc.Format,     D3DRTYPE_SURFACE,    D3DUSAGE_RENDERTARGET,
                             D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE, 0,
                             desc.Width,      desc.Height};
        m_resolveTemp = new CGlSurface(this, CGlSurface::EKind::RenderTarget, temp, false);
        m_resolveTemp->BindRef();
    }
    GLuint source = InrSurfaceFbo(surface);
    GLuint target = InrSurfaceFbo(m_resolveTemp);
    if (!source || !target) return 0;
    InrSetReadFbo(source);
    InrSetDrawFbo(target);
    InrSetScissor(false);
    const GLint w = static_cast<GLint>(desc.Width), h = static_cast<GLint>(desc.Height);
    gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return target;
}

HRESULT CGlDevice::ReadGlRect(CGlSurface* surface, const RECT& rect, BYTE* out, UINT pitch) {
    const SFormatInfo& format = surface->Format();
    if (surface->IsDepth() || pitch % format.bytes) return D3DERR_INVALIDCALL;
    GLuint fbo = surface->IsMultisampled() ? InrResolve(surface) : InrSurfaceFbo(surface);
    if (!fbo) return D3DERR_INVALIDCALL;
    InrSetReadFbo(fbo);
    const GLsizei w = rect.right - rect.left, h = rect.bottom - rect.top;
    gl.PixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(pitch / format.bytes));
    gl.ReadPixels(rect.left, rect.top, w, h, format.glFormat, format.glType, out);
    gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    SetUnusedBits(format, out, pitch, static_cast<UINT>(w), static_cast<UINT>(h));
    return D3D_OK;
}

HRESULT CGlDevice::WriteGlRect(CGlSurface* surface, const RECT& rect, const BYTE* in, UINT pitch) {
    const SFormatInfo& format = surface->Format();
    if (surface->IsDepth() || surface->IsMultisampled() || pitch % format.bytes) return D3DERR_INVALIDCALL;
    if (!EnsureSurfaceGl(surface)) return D3DERR_OUTOFVIDEOMEMORY;
    const UINT w = static_cast<UINT>(rect.right - rect.left), h = static_cast<UINT>(rect.bottom - rect.top);
    GLuint texture = surface->m_container ? surface->m_container->m_tex : surface->m_tex;
    InrBindUploadTexture(texture);
    const GLint level = static_cast<GLint>(surface->m_level);
    if (format.unused) {
        // Storage keeps alpha 1 for formats without alpha, whatever the unused bits held. The rows go
        // through a copy a band at a time, so that a screen-sized upload needs no screen-sized copy.
        const size_t rowBytes = static_cast<size_t>(w) * format.bytes;
        const UINT band = static_cast<UINT>(std::clamp<size_t>(kOpaqueBandBytes / rowBytes, 1, h));
        const std::unique_ptr<BYTE[]> opaque(new BYTE[rowBytes * band]);
        for (UINT top = 0; top < h; top += band) {
            const UINT rows = std::min(band, h - top);
            for (UINT y = 0; y < rows; ++y)
                std::memcpy(&opaque[y * rowBytes], in + static_cast<size_t>(top + y) * pitch, rowBytes);
            SetUnusedBits(format, opaque.get(), static_cast<UINT>(rowBytes), w, rows);
            gl.TexSubImage2D(GL_TEXTURE_2D, level, rect.left, rect.top + static_cast<GLint>(top),
                             static_cast<GLsizei>(w), static_cast<GLsizei>(rows), format.glFormat,
                             format.glType, opaque.get());
        }
    } else {
        gl.PixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / format.bytes));
        gl.TexSubImage2D(GL_TEXTURE_2D, level, rect.left, rect.top, static_cast<GLsizei>(w),
                         static_cast<GLsizei>(h), format.glFormat, format.glType, in);
        gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    CountUpload(static_cast<ULONGLONG>(w) * h);
    InrMarkWritten(surface);
    // What the upload made opaque lets draws that sample only there skip blending.
    if (surface->m_container && level == 0 && RowsOpaque(format, in, pitch, w, h))
        surface->m_container->m_glOpaque = rect;
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// State cache

void CGlDevice::InrSetDrawFbo(GLuint fbo) {
    if (m_cache.drawFbo == fbo) return;
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    m_cache.drawFbo = fbo;
}

void CGlDevice::InrSetReadFbo(GLuint fbo) {
    if (m_cache.readFbo == fbo) return;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    m_cache.readFbo = fbo;
}

void CGlDevice::InrSetEnable(GLenum cap, bool enable, bool& cached) {
    if (cached == enable) return;
    if (enable) {
        gl.Enable(cap);
    } else {
        gl.Disable(cap);
    }
    cached = enable;
}

void CGlDevice::InrSetScissor(bool enable, GLint x, GLint y, GLsizei w, GLsizei h) {
    if (m_damageLimited) {
        // A replay limited to the damage writes nowhere else, whatever it asks for.
        const GLint left = std::max<GLint>(enable ? x : 0, m_damage.left);
        const GLint top = std::max<GLint>(enable ? y : 0, m_damage.top);
        const GLint right = enable ? std::min<GLint>(x + w, m_damage.right) : m_damage.right;
        const GLint bottom = enable ? std::min<GLint>(y + h, m_damage.bottom) : m_damage.bottom;
        enable = true;
        x = left;
        y = top;
        w = std::max(right - left, 0);
        h = std::max(bottom - top, 0);
    }
    InrSetEnable(GL_SCISSOR_TEST, enable, m_cache.scissor);
    if (enable) gl.Scissor(x, y, w, h);
}

void CGlDevice::InrSetViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    GLint* v = m_cache.viewport;
    if (v[0] == x && v[1] == y && v[2] == w && v[3] == h) return;
    gl.Viewport(x, y, w, h);
    v[0] = x;
    v[1] = y;
    v[2] = w;
    v[3] = h;
}

void CGlDevice::InrSetColorMask(unsigned mask) {
    if (m_cache.colorMask == mask) return;
    gl.ColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
    m_cache.colorMask = mask;
}

void CGlDevice::InrSetDepthMask(bool enable) {
    if (m_cache.depthMask == enable) return;
    gl.DepthMask(enable ? GL_TRUE : GL_FALSE);
    m_cache.depthMask = enable;
}

void CGlDevice::InrSetActiveUnit(UINT unit) {
    if (m_cache.activeUnit == unit) return;
    gl.ActiveTexture(GL_TEXTURE0 + unit);
    m_cache.activeUnit = unit;
}

void CGlDevice::InrBindTexture(UINT unit, GLuint texture) {
    if (m_cache.textures[unit] == texture) return;
    InrSetActiveUnit(unit);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    m_cache.textures[unit] = texture;
}

void CGlDevice::InrSetProgram(GLuint program) {
    if (m_cache.program == program) return;
    gl.UseProgram(program);
    m_cache.program = program;
}

void CGlDevice::InrUpdateSampler(UINT stage) {
    const DWORD* sp = m_states.sampler[stage];
    const DWORD mag = sp[D3DSAMP_MAGFILTER], min = sp[D3DSAMP_MINFILTER], mip = sp[D3DSAMP_MIPFILTER];
    const bool magLinear = mag == D3DTEXF_LINEAR || mag == D3DTEXF_ANISOTROPIC;
    const bool minLinear = min == D3DTEXF_LINEAR || min == D3DTEXF_ANISOTROPIC;
    GLenum minGl;
    if (mip == D3DTEXF_POINT) {
        minGl = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    } else if (mip == D3DTEXF_LINEAR || mip == D3DTEXF_ANISOTROPIC) {
        minGl = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    } else {
        minGl = minLinear ? GL_LINEAR : GL_NEAREST;
    }
    const GLuint sampler = m_samplers[stage];
    gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, AddressMode(sp[D3DSAMP_ADDRESSU]));
    gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, AddressMode(sp[D3DSAMP_ADDRESSV]));
    gl.SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    gl.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minGl));
    gl.SamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, std::bit_cast<float>(sp[D3DSAMP_MIPMAPLODBIAS]));
    gl.SamplerParameteri(m_nearestSamplers[stage], GL_TEXTURE_WRAP_S, AddressMode(sp[D3DSAMP_ADDRESSU]));
    gl.SamplerParameteri(m_nearestSamplers[stage], GL_TEXTURE_WRAP_T, AddressMode(sp[D3DSAMP_ADDRESSV]));
    if (m_anisotropy) {
        bool anisotropic = min == D3DTEXF_ANISOTROPIC || mag == D3DTEXF_ANISOTROPIC;
        DWORD limit = std::clamp<DWORD>(sp[D3DSAMP_MAXANISOTROPY], 1, m_d3d->Info().maxAnisotropy);
        gl.SamplerParameterf(sampler, kGlTextureMaxAnisotropy,
                             anisotropic ? static_cast<float>(limit) : 1.0f);
    }
    m_samplerDirty[stage] = false;
}

// ---------------------------------------------------------------------------------------------
// Drawing

bool CGlDevice::InrBindRenderTarget(bool forDraw) {
    CGlSurface* target = m_renderTarget;
    // A depth surface that does not fit the target (size or samples) is left off, not failed on. Its
    // storage is made before the target is bound, since making it clears it through another framebuffer.
    CGlSurface* depth = m_depthSurface;
    if (depth &&
        (depth->Desc().Width < target->Desc().Width || depth->Desc().Height < target->Desc().Height ||
         depth->Desc().MultiSampleType != target->Desc().MultiSampleType || !EnsureSurfaceGl(depth))) {
        depth = nullptr;
    }
    if (forDraw && depth && m_states.render[D3DRS_ZENABLE] != D3DZB_FALSE) {
        m_depthDrawn = true;
        InrMakePendingDepthClear(depth);
    }
    GLuint fbo = InrSurfaceFbo(target);
    if (!fbo) return false;
    InrSetDrawFbo(fbo);
    std::uint64_t want = depth ? depth->Uid() : 0;
    if (target->m_attachedDepth != want) {
        gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                   depth ? depth->m_rbo : 0);
        target->m_attachedDepth = want;
    }
    return true;
}

void CGlDevice::InrMakePendingDepthClear(CGlSurface* depth) {
    if (!depth->m_depthClearPending || !depth->m_rbo) return;
    depth->m_depthClearPending = false;
    // All of the surface, whatever a replay limited to its damage keeps to, as the clear was.
    const GLuint bound = m_cache.drawFbo;
    InrSetDrawFbo(m_scratchFbo);
    gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->m_rbo);
    gl.DrawBuffer(GL_NONE);
    InrSetEnable(GL_SCISSOR_TEST, false, m_cache.scissor);
    InrSetDepthMask(true);
    gl.ClearDepth(depth->m_depthClearValue);
    gl.Clear(GL_DEPTH_BUFFER_BIT);
    gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    InrSetDrawFbo(bound);
}

DWORD CGlDevice::InrCullOrder() const {
    const DWORD fill = m_states.render[D3DRS_FILLMODE];
    if (fill == D3DFILL_WIREFRAME || fill == D3DFILL_POINT) return 0;
    const DWORD cull = m_states.render[D3DRS_CULLMODE];
    return cull == D3DCULL_CW || cull == D3DCULL_CCW ? cull : D3DCULL_NONE;
}

void CGlDevice::InrApplyDrawStates(bool indexed, bool blendless) {
    const DWORD* rs = m_states.render;
    const bool blend = rs[D3DRS_ALPHABLENDENABLE] != FALSE && !blendless;
    InrSetEnable(GL_BLEND, blend, m_cache.blend);
    if (blend) {
        GLenum src = BlendFactor(rs[D3DRS_SRCBLEND]), dst = BlendFactor(rs[D3DRS_DESTBLEND]);
        if (src != m_cache.blendSrc || dst != m_cache.blendDst) {
            gl.BlendFunc(src, dst);
            m_cache.blendSrc = src;
            m_cache.blendDst = dst;
        }
        GLenum op = BlendEquation(rs[D3DRS_BLENDOP]);
        if (op != m_cache.blendOp) {
            gl.BlendEquation(op);
            m_cache.blendOp = op;
        }
    }
    const bool depth = rs[D3DRS_ZENABLE] != D3DZB_FALSE && m_renderTarget->m_attachedDepth != 0;
    InrSetEnable(GL_DEPTH_TEST, depth, m_cache.depthTest);
    if (depth) {
        GLenum func = CompareFunc(rs[D3DRS_ZFUNC]);
        if (func != m_cache.depthFunc) {
            gl.DepthFunc(func);
            m_cache.depthFunc = func;
        }
        InrSetDepthMask(rs[D3DRS_ZWRITEENABLE] != FALSE);
    }
    // Pre-transformed y grows downwards in the same numbers OpenGL uses, which mirrors the winding:
    // Direct3D's clockwise is OpenGL's counter-clockwise.
    // Indices laid out for a cull mode are all drawn as D3DCULL_CCW's, which keeps OpenGL's state.
    const DWORD cull = indexed && InrCullOrder() ? D3DCULL_CCW : rs[D3DRS_CULLMODE];
    InrSetEnable(GL_CULL_FACE, cull == D3DCULL_CW || cull == D3DCULL_CCW, m_cache.cull);
    if (m_cache.cull) {
        GLenum face = cull == D3DCULL_CW ? GL_FRONT : GL_BACK;
        if (face != m_cache.cullFace) {
            gl.CullFace(face);
            m_cache.cullFace = face;
        }
    }
    InrSetEnable(GL_MULTISAMPLE, rs[D3DRS_MULTISAMPLEANTIALIAS] != FALSE, m_cache.multisample);
    const GLenum polygonMode = rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                               : rs[D3DRS_FILLMODE] == D3DFILL_POINT   ? GL_POINT
                                                                       : GL_FILL;
    if (polygonMode != m_cache.polygonMode) {
        gl.PolygonMode(GL_FRONT_AND_BACK, polygonMode);
        m_cache.polygonMode = polygonMode;
    }
    InrSetColorMask(StoresOpaque(m_renderTarget->Format()) ? 0x7 : 0xF);
    InrSetScissor(false);
    const D3DVIEWPORT9& v = m_states.viewport;
    InrSetViewport(static_cast<GLint>(v.X), static_cast<GLint>(v.Y), static_cast<GLsizei>(v.Width),
                   static_cast<GLsizei>(v.Height));
}

bool CGlDevice::InrBindStages(DWORD fvf) {
    SStageSetup setups[kStages];
    for (UINT s = 0; s < kStages; ++s) {
        const DWORD* st = m_states.stage[s];
        setups[s] = {
            st[D3DTSS_COLOROP],   st[D3DTSS_COLORARG1], st[D3DTSS_COLORARG2],           st[D3DTSS_ALPHAOP],
            st[D3DTSS_ALPHAARG1], st[D3DTSS_ALPHAARG2], m_states.textures[s] != nullptr};
    }
    const DWORD* rs = m_states.render;
    SVertexSetup vertex;
    vertex.transformed = (fvf & D3DFVF_XYZ) != 0;
    vertex.lighting = rs[D3DRS_LIGHTING] != FALSE;
    vertex.fog = rs[D3DRS_FOGENABLE] != FALSE && rs[D3DRS_FOGVERTEXMODE] == D3DFOG_LINEAR;
    vertex.flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    vertex.hasDiffuse = (fvf & D3DFVF_DIFFUSE) != 0;
    vertex.hasNormal = (fvf & D3DFVF_NORMAL) != 0;
    const SStageKey key =
        MakeKey(setups, rs[D3DRS_ALPHATESTENABLE] ? rs[D3DRS_ALPHAFUNC] : D3DCMP_ALWAYS, vertex);
    if (!InrUseProgram(key)) return false;
    for (UINT s = 0; s < kStages; ++s) {
        CGlTexture* texture = m_states.textures[s];
        GLuint name = 0;
        if (texture) {
            if (!EnsureTextureGl(texture)) return false;
            if (texture->m_mipsStale) {
                InrBindUploadTexture(texture->m_tex);
                gl.GenerateMipmap(GL_TEXTURE_2D);
                texture->m_mipsStale = false;
            }
            name = texture->m_tex;
        }
        InrBindTexture(s, name);
        if (m_samplerDirty[s]) InrUpdateSampler(s);
    }
    return true;
}

bool CGlDevice::InrUseProgram(SStageKey key) {
    if (!m_program || !(key == m_programKey)) {
        m_program = m_shaders.Get(key);
        m_programKey = key;
        if (!m_program) return false;
    }
    InrSetProgram(m_program->program);
    const DWORD* rs = m_states.render;
    const D3DVIEWPORT9& v = m_states.viewport;
    if (m_program->viewportStamp != m_viewportStamp) {
        const float sx = 2.0f / static_cast<float>(v.Width), sy = 2.0f / static_cast<float>(v.Height);
        if (m_program->transformed) {
            // Half a pixel in clip units, towards the right and down.
            gl.Uniform4f(m_program->viewportLoc, sx / 2.0f, sy / 2.0f, 0.0f, 0.0f);
        } else {
            gl.Uniform4f(m_program->viewportLoc, sx, sy, (0.5f - static_cast<float>(v.X)) * sx - 1.0f,
                         (0.5f - static_cast<float>(v.Y)) * sy - 1.0f);
        }
        m_program->viewportStamp = m_viewportStamp;
    }
    // Transformed vertices keep the viewport's depth range; pre-transformed ones carry their own depth.
    const float nearZ = m_program->transformed ? v.MinZ : 0.0f, farZ = m_program->transformed ? v.MaxZ : 1.0f;
    if (nearZ != m_cache.depthRange[0] || farZ != m_cache.depthRange[1]) {
        gl.DepthRange(nearZ, farZ);
        m_cache.depthRange[0] = nearZ;
        m_cache.depthRange[1] = farZ;
    }
    if (m_program->transformed && m_program->fixedStamp != m_fixedStamp) InrSetFixedUniforms(m_program);
    const float alphaRef = static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF);
    if (m_program->alphaRef != alphaRef) {
        gl.Uniform1f(m_program->alphaRefLoc, alphaRef);
        m_program->alphaRef = alphaRef;
    }
    return true;
}

void CGlDevice::InrSetFixedUniforms(SGlProgram* program) {
    const D3DMATRIX& world = m_states.transforms[10];
    const D3DMATRIX& view = m_states.transforms[0];
    const D3DMATRIX worldView = Multiply(world, view);
    // Direct3D's row-major matrices are OpenGL's column-major ones of the transposed product, which is
    // what multiplying a column vector on the left wants.
    gl.UniformMatrix4fv(program->worldViewLoc, 1, GL_FALSE, &worldView.m[0][0]);
    gl.UniformMatrix4fv(program->projectionLoc, 1, GL_FALSE, &m_states.transforms[1].m[0][0]);
    const DWORD* rs = m_states.render;
    if (program->normalMatrixLoc >= 0) {
        // Normals go through the inverse transpose, unnormalised, as Direct3D without NORMALIZENORMALS.
        float inverse[9];
        Inverse3(worldView, inverse);
        gl.UniformMatrix3fv(program->normalMatrixLoc, 1, GL_TRUE, inverse);
    }
    if (program->lightDirLoc >= 0) {
        const D3DLIGHT9& light = m_states.light;
        const D3DVECTOR& d = light.Direction;
        float x = d.x * view._11 + d.y * view._21 + d.z * view._31;
        float y = d.x * view._12 + d.y * view._22 + d.z * view._32;
        float z = d.x * view._13 + d.y * view._23 + d.z * view._33;
        const float length = std::sqrt(x * x + y * y + z * z);
        const float k = length > 0.0f ? -1.0f / length : 0.0f;
        gl.Uniform3f(program->lightDirLoc, x * k, y * k, z * k);
        const D3DCOLORVALUE off{0.0f, 0.0f, 0.0f, 0.0f};
        ColorUniform(program->lightDiffuseLoc, m_states.lightEnabled ? light.Diffuse : off);
        ColorUniform(program->lightAmbientLoc, m_states.lightEnabled ? light.Ambient : off);
        ColorUniform(program->materialDiffuseLoc, m_states.material.Diffuse);
        ColorUniform(program->materialAmbientLoc, m_states.material.Ambient);
        ColorUniform(program->materialEmissiveLoc, m_states.material.Emissive);
        ColorUniform(program->ambientLoc, static_cast<D3DCOLOR>(rs[D3DRS_AMBIENT]));
    }
    if (program->fogLoc >= 0) {
        const float start = std::bit_cast<float>(rs[D3DRS_FOGSTART]),
                    end = std::bit_cast<float>(rs[D3DRS_FOGEND]);
        // Equal ends make a step at the end distance.
        gl.Uniform2f(program->fogLoc, end, end != start ? 1.0f / (end - start) : 1e30f);
        ColorUniform(program->fogColorLoc, static_cast<D3DCOLOR>(rs[D3DRS_FOGCOLOR]));
    }
    program->fixedStamp = m_fixedStamp;
}

void CGlDevice::InrBindVertexLayout(DWORD fvf, UINT stride) {
    const GLuint buffer = m_vertexStreams[m_vertexStream].buffer;
    auto found = std::find_if(m_layouts.begin(), m_layouts.end(), [&](const SVertexLayout& l) {
        return l.fvf == fvf && l.stride == stride && l.buffer == buffer;
    });
    GLuint vao;
    if (found != m_layouts.end()) {
        vao = found->vao;
    } else {
        gl.GenVertexArrays(1, &vao);
        gl.BindVertexArray(vao);
        m_cache.vao = vao;
        // The attribute pointers name one vertex stream: each stream has its own array per layout.
        gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
        m_cache.arrayBuffer = buffer;
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
        const GLsizei s = static_cast<GLsizei>(stride);
        const bool transformed = (fvf & D3DFVF_XYZ) != 0;
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, transformed ? 3 : 4, GL_FLOAT, GL_FALSE, s, nullptr);
        uintptr_t offset = transformed ? 12 : 16;
        if (transformed && (fvf & D3DFVF_NORMAL)) {
            gl.EnableVertexAttribArray(4);
            gl.VertexAttribPointer(4, 3, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offset));
            offset += 12;
        }
        if (fvf & D3DFVF_DIFFUSE) {
            gl.EnableVertexAttribArray(1);
            gl.VertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, s, reinterpret_cast<void*>(offset));
            offset += 4;
        }
        for (UINT set = 0; set < ((fvf >> 8) & 0xF); ++set) {
            gl.EnableVertexAttribArray(2 + set);
            gl.VertexAttribPointer(2 + set, 2, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offset));
            offset += 8;
        }
        m_layouts.push_back({fvf, stride, buffer, vao});
    }
    if (m_cache.vao != vao) {
        gl.BindVertexArray(vao);
        m_cache.vao = vao;
    }
}

HRESULT CGlDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                   UINT stride) {
    std::lock_guard lock(m_mutex);
    const UINT size = FvfSize(m_states.fvf);
    if (type != D3DPT_TRIANGLELIST || !vertices || primitiveCount == 0 || !m_inScene || !size ||
        stride < size || primitiveCount > 0x7FFFFFFFu / 3u / stride) {
        return D3DERR_INVALIDCALL;
    }
    return InrDrawVertices(m_states.fvf, primitiveCount, vertices, stride);
}

bool CGlDevice::InrKeepsDraw() const {
    if (!m_recording || !InrRecordsBackBuffer()) return false;
    // A texture that still needs OpenGL work is drawn at once, so that its failure is answered here.
    for (const CGlTexture* t : m_states.textures) {
        if (t && (!t->m_tex || t->m_mipsStale)) return false;
    }
    return true;
}

HRESULT CGlDevice::InrDrawVertices(DWORD fvf, UINT primitiveCount, const void* vertices, UINT stride,
                                   UINT vertexCount) {
    if (InrKeepsDraw()) {
        const size_t bytes = vertexCount
                                 ? static_cast<size_t>(vertexCount) * stride + size_t{primitiveCount} * 6
                                 : static_cast<size_t>(primitiveCount) * 3 * stride;
        InrRecord({false, 0, 0, 0, 0.0f, primitiveCount, stride, 0, fvf, vertexCount, 0}, vertices, bytes);
        return D3D_OK;
    }
    if (!EnterGl()) return D3DERR_INVALIDCALL;
    return InrDrawNow(fvf, primitiveCount, vertices, stride, vertexCount);
}

HRESULT CGlDevice::InrDrawNow(DWORD fvf, UINT primitiveCount, const void* vertices, UINT stride,
                              UINT vertexCount) {
    const UINT count = primitiveCount * 3;
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(vertexCount ? vertexCount : count) * stride +
                             (vertexCount ? static_cast<GLsizeiptr>(count) * 2 : 0);
    // Textures first: making one uses the scratch framebuffer, so the render target is bound after.
    if (!InrBindStages(fvf) || !InrBindRenderTarget()) return D3DERR_INVALIDCALL;
    return InrDrawStreamed(fvf, primitiveCount, stride, vertexCount, InrStreamBytes(vertices, bytes, stride),
                           vertices);
}

GLsizeiptr CGlDevice::InrStreamBytes(const void* bytes, GLsizeiptr size, GLsizeiptr align) {
    // Bytes go one after the other into a stream; when it is full the next stream of the set takes
    // over from its start. By the time a stream comes round again, the draws that read it are long
    // done, so neither a wait for them nor a fresh store (which a software driver clears) is paid.
    GLsizeiptr offset = (m_vertexOffset + align - 1) / align * align;
    if (offset + size > m_vertexStreams[m_vertexStream].capacity) {
        m_vertexStream = (m_vertexStream + 1) % kVertexStreams;
        offset = 0;
    }
    SVertexStream& stream = m_vertexStreams[m_vertexStream];
    if (m_cache.arrayBuffer != stream.buffer) {
        gl.BindBuffer(GL_ARRAY_BUFFER, stream.buffer);
        m_cache.arrayBuffer = stream.buffer;
    }
    if (size > stream.capacity) {  // more than ever before grows its stream once
        stream.capacity = size;
        gl.BufferData(GL_ARRAY_BUFFER, stream.capacity, nullptr, GL_STREAM_DRAW);
    }
    gl.BufferSubData(GL_ARRAY_BUFFER, offset, size, bytes);
    m_vertexOffset = offset + size;
    return offset;
}

HRESULT CGlDevice::InrDrawStreamed(DWORD fvf, UINT primitiveCount, UINT stride, UINT vertexCount,
                                   GLsizeiptr offset, const void* vertices) {
    const SDrawShortcuts shortcuts = InrDrawShortcuts(fvf, static_cast<const BYTE*>(vertices), stride,
                                                      vertexCount ? vertexCount : primitiveCount * 3);
    // That path takes rectangles only while no depth surface is attached, and it then takes every
    // rectangle drawn, whose interpolation differs from two triangles' in the last bit. So the depth
    // surface comes off for a large copy alone (the next other draw puts it back), and not once a
    // draw of the frame tested depth, so that 3D and 2D draws in turn switch framebuffers no more.
    if (shortcuts.largeCopy && !m_depthDrawn && m_states.render[D3DRS_ZENABLE] == D3DZB_FALSE &&
        m_renderTarget->m_attachedDepth) {
        gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        m_renderTarget->m_attachedDepth = 0;
    }
    if (shortcuts.whiteDiffuse || shortcuts.alphaPasses) {
        const SStageKey key = m_programKey;
        if (!InrUseProgram(EquivalentKey(key, shortcuts.whiteDiffuse, shortcuts.alphaPasses)) &&
            !InrUseProgram(key)) {
            return D3DERR_INVALIDCALL;
        }
    }
    for (UINT s = 0; s < kStages; ++s)
        InrBindSampler(s, shortcuts.nearest[s]);
    InrApplyDrawStates(vertexCount != 0, shortcuts.blendless);
    const UINT count = primitiveCount * 3;
    // An indexed draw's indices follow its vertices in the same stream, which each layout's array
    // also has as its index buffer.
    InrBindVertexLayout(fvf, stride);
    if (vertexCount) {
        // The range spares OpenGL a pass over the indices to find it.
        const GLsizeiptr indices = offset + static_cast<GLsizeiptr>(vertexCount) * stride;
        gl.DrawRangeElementsBaseVertex(GL_TRIANGLES, 0, vertexCount - 1, static_cast<GLsizei>(count),
                                       GL_UNSIGNED_SHORT, reinterpret_cast<void*>(static_cast<uintptr_t>(indices)),
                                       static_cast<GLint>(offset / stride));
    } else {
        gl.DrawArrays(GL_TRIANGLES, static_cast<GLint>(offset / stride), static_cast<GLsizei>(count));
    }
    InrMarkWritten(m_renderTarget);
    return D3D_OK;
}

CGlDevice::SDrawShortcuts CGlDevice::InrDrawShortcuts(DWORD fvf, const BYTE* vertices, UINT stride,
                                                      UINT count) const {
    SDrawShortcuts out;
    const DWORD* rs = m_states.render;
    const bool pixels = (fvf & D3DFVF_XYZRHW) != 0;
    const UINT diffuseAt = pixels ? 16 : 12 + ((fvf & D3DFVF_NORMAL) ? 12 : 0);
    const UINT coordsAt = diffuseAt + ((fvf & D3DFVF_DIFFUSE) ? 4 : 0), sets = (fvf >> 8) & 0xF;
    // Without a diffuse colour the vertices take the white constant.
    bool diffuseOpaque = true, white = true;
    if (fvf & D3DFVF_DIFFUSE) {
        diffuseOpaque = white = vertices != nullptr;
        for (UINT i = 0; i < count && diffuseOpaque; ++i) {
            D3DCOLOR diffuse;
            std::memcpy(&diffuse, vertices + static_cast<size_t>(i) * stride + diffuseAt, sizeof diffuse);
            diffuseOpaque = diffuse >> 24 == 0xFF;
            white = white && diffuse == 0xFFFFFFFF;
        }
    }
    bool textureOpaque[kStages] = {}, allExact = true;
    UINT sampled = 0;
    RECT copied{};
    for (UINT s = 0; s < kStages; ++s) {
        const CGlTexture* texture = m_states.textures[s];
        if (!texture || !KeySamples(m_programKey, s)) continue;
        ++sampled;
        RECT texels{};
        // Samples of a multisampled target lie off the pixel centres.
        const bool exact = pixels && s < sets && vertices && !m_renderTarget->IsMultisampled() &&
                           TexelExact(vertices, count, stride, coordsAt + 8 * s, texture->m_width,
                                      texture->m_height, &texels);
        const DWORD* sp = m_states.sampler[s];
        const DWORD mag = sp[D3DSAMP_MAGFILTER], min = sp[D3DSAMP_MINFILTER];
        // Level 0 alone is sampled: a bias cannot move the draw to another level.
        const bool oneLevel = texture->m_glLevels == 1 || sp[D3DSAMP_MIPFILTER] == D3DTEXF_NONE;
        const bool texelByTexel = exact && oneLevel && (mag == D3DTEXF_POINT || mag == D3DTEXF_LINEAR) &&
                                  (min == D3DTEXF_POINT || min == D3DTEXF_LINEAR);
        out.nearest[s] = texelByTexel && (mag == D3DTEXF_LINEAR || min == D3DTEXF_LINEAR);
        allExact = allExact && texelByTexel;
        copied = texels;
        const RECT whole{0, 0, static_cast<LONG>(texture->m_width), static_cast<LONG>(texture->m_height)};
        RECT opaque = texture->m_glOpaque;
        const RECT& nonzero = texture->m_glNonzero;
        opaque = {std::max(opaque.left, nonzero.left), std::max(opaque.top, nonzero.top),
                  std::min(opaque.right, nonzero.right), std::min(opaque.bottom, nonzero.bottom)};
        const bool sampledOpaque =
            texture->m_glLevels == 1 &&
            (RectWithin(whole, opaque) ||
             (exact && (texels.left >= texels.right || texels.top >= texels.bottom ||
                        (RectWithin(texels, whole) && RectWithin(texels, opaque)))));
        textureOpaque[s] = StoresOpaque(*FindFormat(texture->m_format)) || sampledOpaque;
    }
    const bool blend = rs[D3DRS_ALPHABLENDENABLE] != FALSE;
    bool alphaPasses = rs[D3DRS_ALPHATESTENABLE] == FALSE;
    if (KeyGivesOpaqueAlpha(m_programKey, diffuseOpaque, textureOpaque)) {
        // Blending that takes the source whole and none of the target.
        const GLenum src = BlendFactor(rs[D3DRS_SRCBLEND]), dst = BlendFactor(rs[D3DRS_DESTBLEND]);
        out.blendless = blend && BlendEquation(rs[D3DRS_BLENDOP]) == GL_FUNC_ADD &&
                        (src == GL_SRC_ALPHA || src == GL_ONE) && (dst == GL_ONE_MINUS_SRC_ALPHA || dst == GL_ZERO);
        // Alpha 1 is 255 to the alpha test.
        alphaPasses = alphaPasses || PassesAlphaTest(rs[D3DRS_ALPHAFUNC], 255, rs[D3DRS_ALPHAREF] & 0xFF);
    }
    // One texture copied texel by texel, unblended, with white vertices and an alpha test that passes
    // everything: a software rasteriser copies such a draw on its fast path when the program has
    // neither the vertex colour nor the test, and the bytes stay the texels'. Programs without them
    // are the same to every other draw, which keeps what it has.
    if (pixels && white && sampled == 1 && allExact && (!blend || out.blendless) && alphaPasses) {
        out.whiteDiffuse = true;
        out.alphaPasses = rs[D3DRS_ALPHATESTENABLE] != FALSE;
        const LONGLONG area = std::max<LONGLONG>(copied.right - copied.left, 0) *
                              std::max<LONGLONG>(copied.bottom - copied.top, 0);
        out.largeCopy = area >= kLargeCopyPixels;
    }
    return out;
}

void CGlDevice::InrBindSampler(UINT stage, bool nearest) {
    if (m_nearestBound[stage] == nearest) return;
    gl.BindSampler(stage, nearest ? m_nearestSamplers[stage] : m_samplers[stage]);
    m_nearestBound[stage] = nearest;
}

HRESULT CGlDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                          UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                          const void* vertices, UINT stride) {
    std::lock_guard lock(m_mutex);
    if (type != D3DPT_TRIANGLELIST || !indices || !vertices || indexFormat != D3DFMT_INDEX16 ||
        primitiveCount == 0 || stride == 0 || primitiveCount > 0x7FFFFFFFu / 3u / stride) {
        return D3DERR_INVALIDCALL;
    }
    // Expanded here into the plain triangle list: the streaming path takes vertices in draw order.
    const UINT count = primitiveCount * 3;
    const auto* index = static_cast<const WORD*>(indices);
    const auto* source = static_cast<const BYTE*>(vertices);
    m_indexedScratch.resize(static_cast<size_t>(count) * stride);
    for (UINT i = 0; i < count; ++i) {
        if (index[i] < minVertexIndex || index[i] - minVertexIndex >= numVertices) return D3DERR_INVALIDCALL;
        std::memcpy(&m_indexedScratch[static_cast<size_t>(i) * stride],
                    source + static_cast<size_t>(index[i]) * stride, stride);
    }
    return DrawPrimitiveUP(type, primitiveCount, m_indexedScratch.data(), stride);
}

HRESULT CGlDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD) {
    std::lock_guard lock(m_mutex);
    if (!flags || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER)) || (count && !rects) ||
        ((flags & D3DCLEAR_ZBUFFER) && !m_depthSurface)) {
        return D3DERR_INVALIDCALL;
    }
    if (count == 0 && InrRecordsBackBuffer() && (m_recording || InrStartsRecord(flags))) {
        // Every pixel cleared while a record runs that nobody presented or read: none of it can show
        // through, so it is dropped undrawn (frames stepped without a Present, as tests step them).
        // A record that copies out of the back buffer still has its copies to make.
        if (m_recording && m_recordCopies.empty() && InrStartsRecord(flags)) InrDropRecord();
        if (!m_recording) {
            m_recording = true;
            m_recordHash = 0;
            m_recordKeys.clear();
        }
        InrRecord({true, 0, flags, color, z, 0, 0, 0, 0, 0, 0}, nullptr, 0);
        return D3D_OK;
    }
    if (!EnterGl()) return D3DERR_INVALIDCALL;
    return InrClearNow(count, rects, flags, color, z);
}

HRESULT CGlDevice::InrClearNow(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z) {
    if (!InrBindRenderTarget(false)) return D3DERR_INVALIDCALL;
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) {
        bits |= GL_COLOR_BUFFER_BIT;
        InrSetColorMask(0xF);
        float a = StoresOpaque(m_renderTarget->Format()) ? 1.0f : static_cast<float>(color >> 24) / 255.0f;
        gl.ClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                      static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                      static_cast<float>(color & 0xFF) / 255.0f, a);
    }
    // Direct3D clears inside the viewport only.
    const D3DVIEWPORT9& v = m_states.viewport;
    const RECT viewport{static_cast<LONG>(v.X), static_cast<LONG>(v.Y), static_cast<LONG>(v.X + v.Width),
                        static_cast<LONG>(v.Y + v.Height)};
    if ((flags & D3DCLEAR_ZBUFFER) && m_renderTarget->m_attachedDepth) {
        m_depthDrawn = false;
        CGlSurface* depth = m_depthSurface;
        const D3DSURFACE_DESC& target = m_renderTarget->Desc();
        // A clear of all of a depth surface of the target's size waits for the first draw that tests
        // depth: a frame of 2D draws then never fills it.
        if (count == 0 && !m_damageLimited && depth->Desc().Width == target.Width &&
            depth->Desc().Height == target.Height && viewport.left <= 0 && viewport.top <= 0 &&
            viewport.right >= static_cast<LONG>(target.Width) && viewport.bottom >= static_cast<LONG>(target.Height)) {
            depth->m_depthClearPending = true;
            depth->m_depthClearValue = std::clamp(z, 0.0f, 1.0f);
        } else {
            InrMakePendingDepthClear(depth);
            bits |= GL_DEPTH_BUFFER_BIT;
            InrSetDepthMask(true);
            gl.ClearDepth(std::clamp(z, 0.0f, 1.0f));
        }
    }
    auto clearRect = [&](const RECT& r) {
        RECT c{std::max(r.left, viewport.left), std::max(r.top, viewport.top),
               std::min(r.right, viewport.right), std::min(r.bottom, viewport.bottom)};
        if (c.left >= c.right || c.top >= c.bottom) return;
        InrSetScissor(true, c.left, c.top, c.right - c.left, c.bottom - c.top);
        gl.Clear(bits);
    };
    if (bits) {
        if (count == 0) {
            clearRect(viewport);
        } else {
            for (DWORD i = 0; i < count; ++i)
                clearRect(RECT{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2});
        }
    }
    InrSetScissor(false);
    InrMarkWritten(m_renderTarget);
    return D3D_OK;
}

HRESULT CGlDevice::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) {
    std::lock_guard lock(m_mutex);
    CGlSurface* s = InrSurface(surface);
    if (!s || s->Device() != this || !s->IsGl() || s->IsDepth() ||
        (s->Kind() == CGlSurface::EKind::TextureLevel && !(s->Desc().Usage & D3DUSAGE_RENDERTARGET))) {
        return D3DERR_INVALIDCALL;
    }
    RECT r = rect ? *rect : WholeRect(s->Desc());
    if (!RectInside(r, s->Desc().Width, s->Desc().Height) || !EnterGl()) return D3DERR_INVALIDCALL;
    GLuint fbo = InrSurfaceFbo(s);
    if (!fbo) return D3DERR_OUTOFVIDEOMEMORY;
    InrSetDrawFbo(fbo);
    InrSetColorMask(0xF);
    float a = StoresOpaque(s->Format()) ? 1.0f : static_cast<float>(color >> 24) / 255.0f;
    gl.ClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                  static_cast<float>((color >> 8) & 0xFF) / 255.0f, static_cast<float>(color & 0xFF) / 255.0f,
                  a);
    InrSetScissor(true, r.left, r.top, r.right - r.left, r.bottom - r.top);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    InrSetScissor(false);
    InrMarkWritten(s);
    return D3D_OK;
}

HRESULT CGlDevice::InrBlit(CGlSurface* source, const RECT& sourceRect, CGlSurface* dest, const RECT& destRect,
                           GLenum filter) {
    RECT from = sourceRect;
    GLuint read;
    const bool sameSize = from.right - from.left == destRect.right - destRect.left &&
                          from.bottom - from.top == destRect.bottom - destRect.top;
    // OpenGL resolves samples only without scaling: scale from a resolved copy instead.
    read = source->IsMultisampled() && !sameSize ? InrResolve(source) : InrSurfaceFbo(source);
    GLuint draw = InrSurfaceFbo(dest);
    if (!read || !draw) return D3DERR_OUTOFVIDEOMEMORY;
    InrSetReadFbo(read);
    InrSetDrawFbo(draw);
    InrSetScissor(false);
    gl.BlitFramebuffer(from.left, from.top, from.right, from.bottom, destRect.left, destRect.top,
                       destRect.right, destRect.bottom, GL_COLOR_BUFFER_BIT, filter);
    InrMarkWritten(dest);
    return D3D_OK;
}

HRESULT CGlDevice::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                               const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
    std::lock_guard lock(m_mutex);
    CGlSurface* s = InrSurface(source);
    CGlSurface* d = InrSurface(dest);
    if (!s || !d || s == d || s->Device() != this || d->Device() != this || !s->IsGl() || !d->IsGl() ||
        s->IsDepth() || d->IsDepth() || d->IsMultisampled() ||
        (d->Kind() == CGlSurface::EKind::TextureLevel && !(d->Desc().Usage & D3DUSAGE_RENDERTARGET)) ||
        filter > D3DTEXF_ANISOTROPIC) {
        return D3DERR_INVALIDCALL;
    }
    RECT from = sourceRect ? *sourceRect : WholeRect(s->Desc());
    RECT to = destRect ? *destRect : WholeRect(d->Desc());
    if (!RectInside(from, s->Desc().Width, s->Desc().Height) || !RectInside(to, d->Desc().Width, d->Desc().Height))
        return D3DERR_INVALIDCALL;
    const GLenum glFilter = filter == D3DTEXF_LINEAR || filter == D3DTEXF_ANISOTROPIC ? GL_LINEAR : GL_NEAREST;
    // A capture of the frame being recorded joins the record, so that a screen effect over a still
    // picture leaves the frame unchanged.
    if (m_recording && s == m_backBuffer && InrRecordsBackBuffer()) {
        InrRecordCopy(d, from, to, glFilter);
        return D3D_OK;
    }
    if (!EnterGl()) return D3DERR_INVALIDCALL;
    return InrBlit(s, from, d, to, glFilter);
}

HRESULT CGlDevice::InrUploadTouched(CGlTexture* s, CGlTexture* d, const RECT& touched) {
    const bool fresh = !d->m_tex;
    if (!EnsureTextureGl(d, true)) return D3DERR_OUTOFVIDEOMEMORY;
    CGlSurface* from = s->LevelSurface(0);
    const RECT whole = WholeRect(from->Desc());
    const bool empty = touched.left >= touched.right || touched.top >= touched.bottom;
    const RECT& held = d->m_glNonzero;
    const bool heldInside = !fresh && (held.left >= held.right || held.top >= held.bottom ||
                                       (!empty && held.left >= touched.left && held.top >= touched.top &&
                                        held.right <= touched.right && held.bottom <= touched.bottom));
    if (!heldInside) {
        const bool opaque = StoresOpaque(from->Format());
        if (empty) {
            InrClearGlImage(d->m_tex, 0, 0, false, opaque);
        } else {
            // The bands around the written box: above, below, and beside it.
            const RECT bands[] = {{0, 0, whole.right, touched.top},
                                  {0, touched.bottom, whole.right, whole.bottom},
                                  {0, touched.top, touched.left, touched.bottom},
                                  {touched.right, touched.top, whole.right, touched.bottom}};
            for (const RECT& band : bands) {
                if (band.left < band.right && band.top < band.bottom)
                    InrClearGlImage(d->m_tex, 0, 0, false, opaque, &band);
            }
        }
    }
    if (!empty) {
        const BYTE* bits = from->CpuBits() + static_cast<size_t>(touched.top) * from->CpuPitch() +
                           static_cast<size_t>(touched.left) * from->Format().bytes;
        if (const HRESULT hr = WriteGlRect(d->LevelSurface(0), touched, bits, from->CpuPitch()); FAILED(hr))
            return hr;
    }
    d->m_glNonzero = touched;
    s->ClearDirty();
    return D3D_OK;
}

HRESULT CGlDevice::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) {
    std::lock_guard lock(m_mutex);
    CGlTexture* s = source ? InrTexture(source) : nullptr;
    CGlTexture* d = dest ? InrTexture(dest) : nullptr;
    if (!s || !d || s->Device() != this || d->Device() != this || s->Pool() != D3DPOOL_SYSTEMMEM ||
        d->Pool() != D3DPOOL_DEFAULT || s->FormatCode() != d->FormatCode() || s->Width() != d->Width() ||
        s->Height() != d->Height() || s->GetLevelCount() < d->GetLevelCount() ||
        !InrEnterForTextureWrite(d)) {
        return D3DERR_INVALIDCALL;
    }
    // A whole upload of a single level whose source was written only in part sends that part and
    // clears the rest of the destination, unless the rest is known to be clear already.
    const RECT whole = WholeRect(s->LevelSurface(0)->Desc());
    const RECT touched = s->LevelSurface(0)->Touched();
    if (s->DirtyAll() && d->GetLevelCount() == 1 && d->GlLevels() == 1 && !RectEquals(touched, whole))
        return InrUploadTouched(s, d, touched);
    // A whole upload writes every level that can be read before it (automatic mipmaps are made
    // again from level 0), so new storage need not be cleared first.
    if (!EnsureTextureGl(d, s->DirtyAll())) return D3DERR_OUTOFVIDEOMEMORY;
    for (UINT level = 0; level < d->GetLevelCount(); ++level) {
        CGlSurface* from = s->LevelSurface(level);
        CGlSurface* to = d->LevelSurface(level);
        if (from->IsLocked()) return D3DERR_INVALIDCALL;
        const UINT w = from->Desc().Width, h = from->Desc().Height;
        std::vector<RECT> regions;
        if (s->DirtyAll()) {
            regions.push_back(WholeRect(from->Desc()));
        } else {
            // Level 0's dirty rectangles, scaled to this level and widened to whole texels.
            for (const RECT& r : s->DirtyRects()) {
                RECT scaled{r.left >> level, r.top >> level, (r.right + (1 << level) - 1) >> level,
                            (r.bottom + (1 << level) - 1) >> level};
                scaled.right = std::min<LONG>(scaled.right, static_cast<LONG>(w));
                scaled.bottom = std::min<LONG>(scaled.bottom, static_cast<LONG>(h));
                if (scaled.left < scaled.right && scaled.top < scaled.bottom) regions.push_back(scaled);
            }
        }
        const UINT bytes = from->Format().bytes;
        for (const RECT& r : regions) {
            const BYTE* bits = from->CpuBits() + static_cast<size_t>(r.top) * from->CpuPitch() +
                               static_cast<size_t>(r.left) * bytes;
            HRESULT hr = WriteGlRect(to, r, bits, from->CpuPitch());
            if (FAILED(hr)) return hr;
        }
    }
    s->ClearDirty();
    return D3D_OK;
}

HRESULT CGlDevice::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                 const POINT* destPoint) {
    std::lock_guard lock(m_mutex);
    CGlSurface* s = source ? InrSurface(source) : nullptr;
    CGlSurface* d = dest ? InrSurface(dest) : nullptr;
    if (!s || !d || s->Device() != this || d->Device() != this || s->IsGl() || !s->CpuBits() || !d->IsGl() ||
        !d->Container() || d->IsDepth() || d->IsMultisampled() || s->IsLocked() || d->IsLocked() ||
        s->Desc().Format != d->Desc().Format) {
        return D3DERR_INVALIDCALL;
    }
    const RECT from = sourceRect ? *sourceRect : WholeRect(s->Desc());
    const LONG x = destPoint ? destPoint->x : 0, y = destPoint ? destPoint->y : 0;
    const RECT to{x, y, x + (from.right - from.left), y + (from.bottom - from.top)};
    if (from.left >= from.right || from.top >= from.bottom ||
        !RectInside(from, s->Desc().Width, s->Desc().Height) || x < 0 || y < 0 ||
        !RectInside(to, d->Desc().Width, d->Desc().Height)) {
        return D3DERR_INVALIDCALL;
    }
    if (!InrEnterForTextureWrite(d->Container())) return D3DERR_INVALIDCALL;
    const BYTE* bits = s->CpuBits() + static_cast<size_t>(from.top) * s->CpuPitch() +
                       static_cast<size_t>(from.left) * s->Format().bytes;
    return WriteGlRect(d, to, bits, s->CpuPitch());
}

}  // namespace Platform::Gfx
