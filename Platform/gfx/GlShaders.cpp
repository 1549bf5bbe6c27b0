/*
 * Builds and caches OpenGL programs that stand in for Direct3D's fixed-function vertex and texture
 * stages. MakeKey packs the state that changes shader text into a 64-bit key, and EquivalentKey
 * can reduce it to one that draws the same with a simpler shader. CGlShaderCache::Get looks the
 * key up and on a miss generates GLSL from its bits, compiles, links and stores the program.
 * Vertex shaders are cached separately by their own bits, so programs that differ only in the
 * fragment part share one. KeySamples and KeyGivesOpaqueAlpha answer questions from the key alone
 * and must agree with the source FragmentSource writes.
 */
#include "Platform/gfx/GlShaders.h"

#include <cstdio>
#include <string>

#include "Platform/gfx/GlApi.h"

namespace Platform::Gfx {
namespace {

// Vertex-side bits of a key.
constexpr int kVertexShift = 36;
// The key holds stage 0 in bits 0 to 15, stage 1 in bits 16 to 31, the alpha function in bits 32
// to 35, the vertex bits from 36 to 41 and the white flag in 42. Moving one field means changing
// the shifts in MakeKey, Unpack, FragmentSource and EquivalentKey with it.
constexpr std::uint64_t kTransformed = 1ull << 36;
constexpr std::uint64_t kLighting = 1ull << 37;
constexpr std::uint64_t kFog = 1ull << 38;
// Read by both generators, since the two shaders must declare vColor with the same interpolation.
constexpr std::uint64_t kFlat = 1ull << 39;
// Set only together with kLighting: the unlit shader passes aColor through whatever the vertex
// holds.
constexpr std::uint64_t kHasDiffuse = 1ull << 40;
constexpr std::uint64_t kHasNormal = 1ull << 41;
// Covers bits 36 to 41 and so leaves out kWhiteDiffuse, which lets a white key reuse the vertex
// shader of the ordinary one.
constexpr std::uint64_t kVertexBits = 0x3Full << kVertexShift;
// Fragment-side: the vertex colour is white throughout.
constexpr std::uint64_t kWhiteDiffuse = 1ull << 42;

// Pre-transformed vertices: pixels with centres at whole numbers become OpenGL window coordinates
// (centres at halves) inside the viewport; row 0 stays row 0 of the target.
constexpr const char* kPretransformedBody = R"(layout(location = 0) in vec4 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aTex0;
layout(location = 3) in vec2 aTex1;
uniform vec4 uViewport;
void main() {
    float w = aPos.w > 0.0 ? 1.0 / aPos.w : 1.0;
    gl_Position = vec4((aPos.xy * uViewport.xy + uViewport.zw) * w, (aPos.z * 2.0 - 1.0) * w, w);
    vColor = aColor;
    vTex0 = aTex0;
    vTex1 = aTex1;
    vFog = 1.0;
}
)";

// Transformed vertices: Direct3D's clip space (y up, z from 0 to w) becomes OpenGL's with y turned
// over, since targets are stored top row first, and moved by half a pixel (uViewport.xy), since
// Direct3D's pixel centres are at whole numbers. Lighting is Direct3D's in view space: emissive, the
// material ambient times the global and the light's ambient, and the diffuse colour times the light's
// diffuse times N.L clamped at 0; alpha is the diffuse colour's. Linear fog runs on view depth.
constexpr const char* kTransformedBody = R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aTex0;
layout(location = 3) in vec2 aTex1;
layout(location = 4) in vec3 aNormal;
uniform vec4 uViewport;
uniform mat4 uWorldView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
uniform vec3 uLightDir;
uniform vec4 uLightDiffuse;
uniform vec4 uLightAmbient;
uniform vec4 uMaterialDiffuse;
uniform vec4 uMaterialAmbient;
uniform vec4 uMaterialEmissive;
uniform vec4 uAmbient;
uniform vec2 uFog;
void main() {
    vec4 view = uWorldView * vec4(aPos, 1.0);
    vec4 clip = uProjection * view;
    gl_Position = vec4(clip.x + clip.w * uViewport.x, clip.w * uViewport.y - clip.y, 2.0 * clip.z - clip.w, clip.w);
#if LIGHTING
#if HAS_DIFFUSE
    vec4 diffuse = aColor;
#else
    vec4 diffuse = uMaterialDiffuse;
#endif
#if HAS_NORMAL
    float nl = max(dot(uNormalMatrix * aNormal, uLightDir), 0.0);
#else
    float nl = 0.0;
#endif
    vec3 lit = uMaterialEmissive.rgb + uMaterialAmbient.rgb * (uAmbient.rgb + uLightAmbient.rgb) +
               diffuse.rgb * uLightDiffuse.rgb * nl;
    vColor = vec4(clamp(lit, 0.0, 1.0), diffuse.a);
#else
    vColor = aColor;
#endif
    vFog = clamp((uFog.x - view.z) * uFog.y, 0.0, 1.0);
    vTex0 = aTex0;
    vTex1 = aTex1;
}
)";

// The bodies carry neither a version line nor their outputs; both are put in front here. The
// version has to come first in GLSL, and the defines must precede the body whose #if lines test
// them.
std::string VertexSource(std::uint64_t bits) {
    std::string src = "#version 330 core\n";
    src += std::string("#define LIGHTING ") + ((bits & kLighting) ? "1" : "0") + "\n";
    src += std::string("#define HAS_DIFFUSE ") + ((bits & kHasDiffuse) ? "1" : "0") + "\n";
    src += std::string("#define HAS_NORMAL ") + ((bits & kHasNormal) ? "1" : "0") + "\n";
    // Flat shading takes the colour of a triangle's first vertex (the device sets that convention).
    src += (bits & kFlat) ? "flat out vec4 vColor;\n" : "out vec4 vColor;\n";
    src += "out vec2 vTex0;\nout vec2 vTex1;\nout float vFog;\n";
    src += (bits & kTransformed) ? kTransformedBody : kPretransformedBody;
    return src;
}

// Stage operations as small codes, so that a stage fits 16 bits of the key.
enum : DWORD { kOpDisable = 1, kOpSelect1, kOpSelect2, kOpModulate, kOpAdd, kOpBlendTextureAlpha };

// The codes run from 1 to 6 and fit the three bits a stage gives them. Select-first-argument is
// the default, so an operation not listed here also yields its first argument.
DWORD OpCode(DWORD op) {
    switch (op) {
        case D3DTOP_DISABLE:
            return kOpDisable;
        case D3DTOP_SELECTARG2:
            return kOpSelect2;
        case D3DTOP_MODULATE:
            return kOpModulate;
        case D3DTOP_ADD:
            return kOpAdd;
        case D3DTOP_BLENDTEXTUREALPHA:
            return kOpBlendTextureAlpha;
        default:
            return kOpSelect1;
    }
}

// The low four bits name the source and the modifier flags above them are dropped. Sources other
// than diffuse and texture become current, so the result is 0, 1 or 2 and fits two bits.
DWORD NormalizeArg(DWORD arg) {
    arg &= 0xF;
    return arg == D3DTA_DIFFUSE || arg == D3DTA_TEXTURE ? arg : D3DTA_CURRENT;
}

const char* ArgName(DWORD arg) {
    switch (arg) {
        case D3DTA_DIFFUSE:
            return "diffuse";
        case D3DTA_TEXTURE:
            return "tex";
        default:
            return "cur";
    }
}

// Writes one half of a stage as a GLSL expression, for colour with .rgb or for alpha with .a.
// Disable gives back cur, so a stage can change colour and leave alpha as it was.
std::string Combine(DWORD op, DWORD arg1, DWORD arg2, const char* swizzle) {
    std::string a = std::string(ArgName(arg1)) + swizzle;
    std::string b = std::string(ArgName(arg2)) + swizzle;
    switch (op) {
        case kOpSelect2:
            return b;
        case kOpModulate:
            return a + " * " + b;
        case kOpAdd:
            return "min(" + a + " + " + b + ", 1.0)";
        case kOpBlendTextureAlpha:
            // mix(x, y, t) weights y by t, hence the second argument comes first: with a texture
            // alpha of 0.25 the result is 0.25 of arg1 plus 0.75 of arg2.
            return "mix(" + b + ", " + a + ", tex.a)";
        case kOpDisable:
            return std::string("cur") + swizzle;
        default:
            return a;
    }
}

// Null means that no test is needed, which covers D3DCMP_ALWAYS, and the caller then writes no
// discard at all.
const char* CompareExpr(DWORD func) {
    switch (func) {
        case D3DCMP_NEVER:
            return "false";
        case D3DCMP_LESS:
            return "a < uAlphaRef";
        case D3DCMP_EQUAL:
            return "a == uAlphaRef";
        case D3DCMP_LESSEQUAL:
            return "a <= uAlphaRef";
        case D3DCMP_GREATER:
            return "a > uAlphaRef";
        case D3DCMP_NOTEQUAL:
            return "a != uAlphaRef";
        case D3DCMP_GREATEREQUAL:
            return "a >= uAlphaRef";
        default:
            return nullptr;
    }
}

// One stage's 16 bits taken apart. The operations are the small kOp codes, not D3DTOP values.
struct SStageBits {
    DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
    bool textureBound, active;
};

// Reads only the low 16 bits, so callers shift the wanted stage down and need not mask off what
// lies above it.
SStageBits Unpack(std::uint64_t bits) {
    SStageBits s;
    s.colorOp = bits & 7;
    s.colorArg1 = (bits >> 3) & 3;
    s.colorArg2 = (bits >> 5) & 3;
    s.alphaOp = (bits >> 7) & 7;
    s.alphaArg1 = (bits >> 10) & 3;
    s.alphaArg2 = (bits >> 12) & 3;
    s.textureBound = (bits >> 14) & 1;
    s.active = (bits >> 15) & 1;
    return s;
}

std::string FragmentSource(SStageKey key) {
    std::string src = "#version 330 core\n";
    const bool white = (key.bits & kWhiteDiffuse) != 0;
    if (!white) src += (key.bits & kFlat) ? "flat in vec4 vColor;\n" : "in vec4 vColor;\n";
    src +=
        "in vec2 vTex0;\nin vec2 vTex1;\nin float vFog;\n"
        "uniform sampler2D uTex0;\nuniform sampler2D uTex1;\nuniform float uAlphaRef;\n"
        "uniform vec4 uFogColor;\n"
        "out vec4 oColor;\n"
        "void main() {\n";
    // A draw whose every vertex is white takes the constant, which folds away.
    src += white ? "    vec4 diffuse = vec4(1.0);\n" : "    vec4 diffuse = vColor;\n";
    // cur starts as the diffuse colour, so a key with no active stage draws the plain vertex
    // colour.
    src +=
        "    vec4 cur = diffuse;\n"
        "    vec4 tex;\n";
    // Stages form a cascade that ends at the first inactive one.
    for (UINT s = 0; s < kStages; ++s) {
        SStageBits st = Unpack(key.bits >> (16 * s));
        if (!st.active) break;
        std::string n = std::to_string(s);
        // A stage without a texture takes it as white.
        src +=
            st.textureBound ? "    tex = texture(uTex" + n + ", vTex" + n + ");\n" : "    tex = vec4(1.0);\n";
        // The whole right side is evaluated before cur is assigned, so the alpha half still sees
        // the previous stage's result and not this stage's colour.
        src += "    cur = vec4(" + Combine(st.colorOp, st.colorArg1, st.colorArg2, ".rgb") + ", " +
               Combine(st.alphaOp, st.alphaArg1, st.alphaArg2, ".a") + ");\n";
    }
    // Fog blends the colour towards the fog colour after the stages; alpha stays.
    if (key.bits & kFog) src += "    cur.rgb = mix(uFogColor.rgb, cur.rgb, vFog);\n";
    DWORD func = (key.bits >> 32) & 0xF;
    if (const char* expr = CompareExpr(func)) {
        // Direct3D compares the alpha as an 8-bit value.
        src += "    float a = floor(clamp(cur.a, 0.0, 1.0) * 255.0 + 0.5);\n";
        // The test is negated because the Direct3D function says which pixels pass. uAlphaRef has
        // to be on the 0 to 255 scale: an alpha of 0.5 becomes floor(127.5 + 0.5) = 128 and passes
        // "a >= uAlphaRef" for a reference of 128, but not for 129.
        src += std::string("    if (!(") + expr + ")) discard;\n";
    }
    src += "    oColor = cur;\n}\n";
    return src;
}

}  // namespace

// State that cannot affect the shader is left out, so that draws differing only there share a
// program: fog and lighting count only for transformed vertices, and the diffuse and normal flags
// only under lighting.
SStageKey MakeKey(const SStageSetup (&stages)[kStages], DWORD alphaFunc, const SVertexSetup& vertex) {
    SStageKey key;
    for (UINT s = 0; s < kStages; ++s) {
        const SStageSetup& st = stages[s];
        DWORD colorOp = OpCode(st.colorOp);
        // A disabled colour operation ends the cascade, as in Direct3D. Whatever the later stages
        // hold stays out of the key.
        if (colorOp == kOpDisable) break;
        // For example, a bound texture times diffuse in both colour and alpha gives 4 | 2 << 3 =
        // 0x14 for colour, 0xA00 for alpha and 0xC000 for the bound and active bits, 0xCA14 in
        // all.
        std::uint64_t bits = colorOp | NormalizeArg(st.colorArg1) << 3 | NormalizeArg(st.colorArg2) << 5 |
                             OpCode(st.alphaOp) << 7 | NormalizeArg(st.alphaArg1) << 10 |
                             NormalizeArg(st.alphaArg2) << 12 | (st.textureBound ? 1u : 0u) << 14 | 1u << 15;
        key.bits |= bits << (16 * s);
    }
    // Values outside the valid range count as ALWAYS. The valid ones are 1 to 8 and fit four bits.
    DWORD func = alphaFunc >= D3DCMP_NEVER && alphaFunc <= D3DCMP_ALWAYS ? alphaFunc : D3DCMP_ALWAYS;
    key.bits |= static_cast<std::uint64_t>(func) << 32;
    if (vertex.flat) key.bits |= kFlat;
    if (vertex.transformed) {
        key.bits |= kTransformed;
        if (vertex.fog) key.bits |= kFog;
        if (vertex.lighting) {
            key.bits |= kLighting;
            if (vertex.hasDiffuse) key.bits |= kHasDiffuse;
            if (vertex.hasNormal) key.bits |= kHasNormal;
        }
    }
    return key;
}

// The caller vouches for both flags. white replaces vColor even when it is lit, so it must hold
// for the colour after lighting; alphaPasses must mean that no pixel of the draw would fail the
// test.
SStageKey EquivalentKey(SStageKey key, bool white, bool alphaPasses) {
    if (white) key.bits |= kWhiteDiffuse;
    // The old function is cleared first because the field is a number, not flags: GREATEREQUAL (7)
    // or-ed with ALWAYS (8) would give 15, a second key for the same shader.
    if (alphaPasses) key.bits = (key.bits & ~(0xFull << 32)) | std::uint64_t{D3DCMP_ALWAYS} << 32;
    return key;
}

// True when the generated shader fetches from this stage's texture. Every earlier stage has to be
// active too, since the cascade stops at the first that is not. The stage must be below kStages,
// or the shift reaches the alpha function's bits.
bool KeySamples(SStageKey key, UINT stage) {
    for (UINT s = 0; s <= stage; ++s) {
        if (!Unpack(key.bits >> (16 * s)).active) return false;
    }
    return Unpack(key.bits >> (16 * stage)).textureBound;
}

// Works conservatively: true means the output alpha is surely 1, false only that this is not
// proven. A change to Combine or to the stage loop in FragmentSource has to be repeated here.
bool KeyGivesOpaqueAlpha(SStageKey key, bool diffuseOpaque, const bool (&textureOpaque)[kStages]) {
    // Lit vertices take their alpha from the material or the vertex through the lighting sum.
    const bool diffuse = diffuseOpaque && !(key.bits & kLighting);
    bool cur = diffuse;
    // The same cascade FragmentSource writes, over "alpha is exactly 1" instead of values.
    for (UINT s = 0; s < kStages; ++s) {
        const SStageBits st = Unpack(key.bits >> (16 * s));
        if (!st.active) break;
        // An unbound stage reads as white, so its alpha is 1 whatever textureOpaque says.
        const bool tex = !st.textureBound || textureOpaque[s];
        auto arg = [&](DWORD a) { return a == D3DTA_DIFFUSE ? diffuse : a == D3DTA_TEXTURE ? tex : cur; };
        const bool a1 = arg(st.alphaArg1), a2 = arg(st.alphaArg2);
        switch (st.alphaOp) {
            case kOpDisable:
                break;
            case kOpSelect2:
                cur = a2;
                break;
            case kOpModulate:
                cur = a1 && a2;
                break;
            case kOpAdd:  // min(a1 + a2, 1) with neither below 0
                cur = a1 || a2;
                break;
            // Blending two alphas of 1 gives 1 at any weight. An opaque texture would need only
            // the first argument, yet both are asked for, which errs towards false.
            case kOpBlendTextureAlpha:
                cur = a1 && a2;
                break;
            default:
                cur = a1;
                break;
        }
    }
    return cur;
}

// Returns 0 on failure, after printing the log, with the shader object already deleted. On success
// the caller owns the shader.
GLuint CGlShaderCache::InrCompile(GLenum type, const char* source) {
    GLuint shader = gl.CreateShader(type);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "gfx: shader compile failed: %s\n", log);
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

// The cache keeps ownership of the shader returned. Only successes are stored, so bits that fail
// to compile are tried again at the next request.
GLuint CGlShaderCache::InrVertexShader(std::uint64_t vertexBits) {
    auto found = m_vertexShaders.find(vertexBits);
    if (found != m_vertexShaders.end()) return found->second;
    std::string source = VertexSource(vertexBits);
    GLuint shader = InrCompile(GL_VERTEX_SHADER, source.c_str());
    if (shader) m_vertexShaders.emplace(vertexBits, shader);
    return shader;
}

// Needs a current OpenGL context. The pointer leads into the cache's own map, so it must not be
// used after Release or Abandon. Null means that a compile or the link failed, and the caller has
// no program to draw with.
SGlProgram* CGlShaderCache::Get(SStageKey key) {
    auto found = m_programs.find(key.bits);
    if (found != m_programs.end()) return &found->second;

    const GLuint vs = InrVertexShader(key.bits & kVertexBits);
    if (!vs) return nullptr;
    std::string fragment = FragmentSource(key);
    GLuint fs = InrCompile(GL_FRAGMENT_SHADER, fragment.c_str());
    if (!fs) return nullptr;
    GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vs);
    gl.AttachShader(program, fs);
    gl.LinkProgram(program);
    // The fragment shader belongs to this program alone: deleting it now only marks it, and OpenGL
    // frees it with the program. The vertex shader is left alone because other programs attach it
    // too.
    gl.DeleteShader(fs);
    GLint ok = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        gl.GetProgramInfoLog(program, sizeof log, nullptr, log);
        std::fprintf(stderr, "gfx: program link failed: %s\n", log);
        gl.DeleteProgram(program);
        return nullptr;
    }
    ++m_compiled;
    SGlProgram entry;
    entry.program = program;
    entry.transformed = (key.bits & kTransformed) != 0;
    // A uniform the linked program does not use has location -1, as uWorldView does for
    // pre-transformed vertices, and OpenGL ignores values set at -1.
    entry.viewportLoc = gl.GetUniformLocation(program, "uViewport");
    entry.alphaRefLoc = gl.GetUniformLocation(program, "uAlphaRef");
    entry.worldViewLoc = gl.GetUniformLocation(program, "uWorldView");
    entry.projectionLoc = gl.GetUniformLocation(program, "uProjection");
    entry.normalMatrixLoc = gl.GetUniformLocation(program, "uNormalMatrix");
    entry.lightDirLoc = gl.GetUniformLocation(program, "uLightDir");
    entry.lightDiffuseLoc = gl.GetUniformLocation(program, "uLightDiffuse");
    entry.lightAmbientLoc = gl.GetUniformLocation(program, "uLightAmbient");
    entry.materialDiffuseLoc = gl.GetUniformLocation(program, "uMaterialDiffuse");
    entry.materialAmbientLoc = gl.GetUniformLocation(program, "uMaterialAmbient");
    entry.materialEmissiveLoc = gl.GetUniformLocation(program, "uMaterialEmissive");
    entry.ambientLoc = gl.GetUniformLocation(program, "uAmbient");
    entry.fogLoc = gl.GetUniformLocation(program, "uFog");
    entry.fogColorLoc = gl.GetUniformLocation(program, "uFogColor");
    // The sampler units are fixed per program, so set them once here; the caller rebinds its program.
    GLint previous = 0;
    // Uniform1i acts on the program in use, so this one is made current for a moment and the
    // previous one put back afterwards.
    gl.GetIntegerv(GL_CURRENT_PROGRAM, &previous);
    gl.UseProgram(program);
    for (UINT s = 0; s < kStages; ++s) {
        std::string name = "uTex" + std::to_string(s);
        GLint loc = gl.GetUniformLocation(program, name.c_str());
        if (loc >= 0) gl.Uniform1i(loc, static_cast<GLint>(s));
    }
    gl.UseProgram(static_cast<GLuint>(previous));
    return &m_programs.emplace(key.bits, entry).first->second;
}

// Needs the context current. Programs go before the vertex shaders attached to them, since a
// shader still attached would only be marked for deletion. Emptying the maps last keeps Get from
// handing out deleted names.
void CGlShaderCache::Release() {
    for (auto& [bits, entry] : m_programs)
        gl.DeleteProgram(entry.program);
    for (auto& [bits, shader] : m_vertexShaders)
        gl.DeleteShader(shader);
    Abandon();
}

// Forgets the names without an OpenGL call, so it also works when the context is already gone.
// With a living context, anything not deleted beforehand stays allocated there.
void CGlShaderCache::Abandon() {
    m_programs.clear();
    m_vertexShaders.clear();
}

}  // namespace Platform::Gfx
