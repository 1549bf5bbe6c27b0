// The OpenGL 3.3 core entry points that the Direct3D stand-in uses, loaded through SDL once a context
// exists. Internal to Platform/gfx.
#pragma once

#include <GL/glcorearb.h>

// The single list behind both the members of SGlApi and the lookups in LoadGlApi: each user passes
// a macro as X, which is expanded once per line with the pointer type and the name. A new entry
// point needs one line here and nothing else. The name goes without its prefix, because the loader
// pastes it on: GetError is looked up as "glGetError". One name the driver does not know makes the
// whole load fail, so functions that a 3.3 core context may lack do not belong here. X brings its
// own semicolons; the list has no separators.
#define TVX_GL_FUNCTIONS(X)                                                    \
    X(PFNGLGETERRORPROC, GetError)                                             \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                       \
    X(PFNGLGETFLOATVPROC, GetFloatv)                                           \
    X(PFNGLGETSTRINGPROC, GetString)                                           \
    X(PFNGLENABLEPROC, Enable)                                                 \
    X(PFNGLDISABLEPROC, Disable)                                               \
    X(PFNGLVIEWPORTPROC, Viewport)                                             \
    X(PFNGLSCISSORPROC, Scissor)                                               \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                         \
    X(PFNGLCLEARDEPTHPROC, ClearDepth)                                         \
    X(PFNGLCLEARPROC, Clear)                                                   \
    X(PFNGLCOLORMASKPROC, ColorMask)                                           \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                           \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                           \
    X(PFNGLBLENDFUNCPROC, BlendFunc)                                           \
    X(PFNGLBLENDEQUATIONPROC, BlendEquation)                                   \
    X(PFNGLCULLFACEPROC, CullFace)                                             \
    X(PFNGLFRONTFACEPROC, FrontFace)                                           \
    X(PFNGLFINISHPROC, Finish)                                                 \
    X(PFNGLFLUSHPROC, Flush)                                                   \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                       \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                         \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                                         \
    X(PFNGLDRAWBUFFERPROC, DrawBuffer)                                         \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                       \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                 \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                       \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                         \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                   \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                   \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                   \
    X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                                 \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                               \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                         \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                               \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                     \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)               \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                 \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                               \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                             \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                       \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                             \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                       \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, RenderbufferStorageMultisample) \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                         \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                   \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                         \
    X(PFNGLBUFFERDATAPROC, BufferData)                                         \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                   \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                               \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                         \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                               \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)               \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)             \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                       \
    X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f)                                 \
    X(PFNGLCREATESHADERPROC, CreateShader)                                     \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                     \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                   \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                       \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                             \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                     \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                   \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                     \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                       \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                     \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                           \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                   \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                         \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                         \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                           \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                           \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                                           \
    X(PFNGLUNIFORM2FPROC, Uniform2f)                                           \
    X(PFNGLUNIFORM3FPROC, Uniform3f)                                           \
    X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv)                             \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                             \
    X(PFNGLPOLYGONMODEPROC, PolygonMode)                                       \
    X(PFNGLPROVOKINGVERTEXPROC, ProvokingVertex)                               \
    X(PFNGLDEPTHRANGEPROC, DepthRange)                                         \
    X(PFNGLGENSAMPLERSPROC, GenSamplers)                                       \
    X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                                 \
    X(PFNGLBINDSAMPLERPROC, BindSampler)                                       \
    X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)                           \
    X(PFNGLSAMPLERPARAMETERFPROC, SamplerParameterf)                           \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                         \
    X(PFNGLDRAWRANGEELEMENTSBASEVERTEXPROC, DrawRangeElementsBaseVertex)

namespace Platform::Gfx {

// A table of plain function pointers, null until loaded, so a call through gl before LoadGlApi has
// succeeded jumps through a null pointer. Because the members are ordinary pointers the table can
// be copied whole, which is how LoadGlApi publishes it: it fills a local one and assigns it to gl
// in one statement after the last lookup. The member names drop the prefix of the C functions, so
// gl.Clear(...) reads like glClear(...).
struct SGlApi {
// Turns a line of the list into a member with a null default: X(PFNGLGETERRORPROC, GetError)
// becomes "PFNGLGETERRORPROC GetError = nullptr;". The default matters to the loader as well,
// since its local table starts from the same nulls before each pointer is assigned.
#define TVX_GL_MEMBER(type, name) type name = nullptr;
    // Declares the members in the order of the list. The helper macro is undefined right after
    // this expansion, so that its name does not reach the files that include this header, while
    // TVX_GL_FUNCTIONS itself stays defined because GlApi.cpp expands it a second time with its
    // loading macro.
    TVX_GL_FUNCTIONS(TVX_GL_MEMBER)
#undef TVX_GL_MEMBER
};

// Filled by LoadGlApi; valid for every context of the process once it succeeded.
extern SGlApi gl;

// Needs a current context. False when an entry point is missing.
bool LoadGlApi();

// Not part of core 3.3; the stand-in uses it when the driver has GL_EXT_texture_filter_anisotropic.
constexpr GLenum kGlTextureMaxAnisotropy = 0x84FE;
// The name for asking the driver for its largest degree of anisotropy, where the constant above is
// the parameter that sets the degree on a texture or sampler. Both need the extension: a driver
// without it answers either name with GL_INVALID_ENUM, and that would show up among the OpenGL
// errors which tests expect to stay at zero. So the extension has to be looked for before either
// of them is used.
constexpr GLenum kGlMaxTextureMaxAnisotropy = 0x84FF;

}  // namespace Platform::Gfx
