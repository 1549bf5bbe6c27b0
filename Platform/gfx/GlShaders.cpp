#include "Platform/gfx/GlShaders.h"

#include <cstdio>
#include <string>

#include "Platform/gfx/GlApi.h"

namespace Platform::Gfx {
namespace {

// Pre-transformed vertices: pixels with centres at whole numbers become OpenGL window coordinates
// (centres at halves) inside the viewport; row 0 stays row 0 of the target.
constexpr const char* kVertexSource = R"(#version 330 core
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aTex0;
layout(location = 3) in vec2 aTex1;
uniform vec4 uViewport;
out vec4 vColor;
out vec2 vTex0;
out vec2 vTex1;
void main() {
    float w = aPos.w > 0.0 ? 1.0 / aPos.w : 1.0;
    gl_Position = vec4((aPos.xy * uViewport.xy + uViewport.zw) * w, (aPos.z * 2.0 - 1.0) * w, w);
    vColor = aColor;
    vTex0 = aTex0;
    vTex1 = aTex1;
}
)";

DWORD NormalizeOp(DWORD op) {
    switch (op) {
        case D3DTOP_DISABLE:
        case D3DTOP_SELECTARG1:
        case D3DTOP_SELECTARG2:
        case D3DTOP_MODULATE:
            return op;
        default:
            return D3DTOP_SELECTARG1;
    }
}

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

std::string Combine(DWORD op, DWORD arg1, DWORD arg2, const char* swizzle) {
    std::string a = std::string(ArgName(arg1)) + swizzle;
    std::string b = std::string(ArgName(arg2)) + swizzle;
    switch (op) {
        case D3DTOP_SELECTARG2:
            return b;
        case D3DTOP_MODULATE:
            return a + " * " + b;
        case D3DTOP_DISABLE:
            return std::string("cur") + swizzle;
        default:
            return a;
    }
}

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

struct SStageBits {
    DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
    bool textureBound, active;
};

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
    std::string src =
        "#version 330 core\n"
        "in vec4 vColor;\nin vec2 vTex0;\nin vec2 vTex1;\n"
        "uniform sampler2D uTex0;\nuniform sampler2D uTex1;\nuniform float uAlphaRef;\n"
        "out vec4 oColor;\n"
        "void main() {\n"
        "    vec4 diffuse = vColor;\n"
        "    vec4 cur = diffuse;\n"
        "    vec4 tex;\n";
    for (UINT s = 0; s < kStages; ++s) {
        SStageBits st = Unpack(key.bits >> (16 * s));
        if (!st.active) break;
        std::string n = std::to_string(s);
        // A stage without a texture takes it as white.
        src +=
            st.textureBound ? "    tex = texture(uTex" + n + ", vTex" + n + ");\n" : "    tex = vec4(1.0);\n";
        src += "    cur = vec4(" + Combine(st.colorOp, st.colorArg1, st.colorArg2, ".rgb") + ", " +
               Combine(st.alphaOp, st.alphaArg1, st.alphaArg2, ".a") + ");\n";
    }
    DWORD func = (key.bits >> 32) & 0xF;
    if (const char* expr = CompareExpr(func)) {
        // Direct3D compares the alpha as an 8-bit value.
        src += "    float a = floor(clamp(cur.a, 0.0, 1.0) * 255.0 + 0.5);\n";
        src += std::string("    if (!(") + expr + ")) discard;\n";
    }
    src += "    oColor = cur;\n}\n";
    return src;
}

}  // namespace

SStageKey MakeKey(const SStageSetup (&stages)[kStages], DWORD alphaFunc) {
    SStageKey key;
    for (UINT s = 0; s < kStages; ++s) {
        const SStageSetup& st = stages[s];
        DWORD colorOp = NormalizeOp(st.colorOp);
        if (colorOp == D3DTOP_DISABLE) break;
        std::uint64_t bits = colorOp | NormalizeArg(st.colorArg1) << 3 | NormalizeArg(st.colorArg2) << 5 |
                             NormalizeOp(st.alphaOp) << 7 | NormalizeArg(st.alphaArg1) << 10 |
                             NormalizeArg(st.alphaArg2) << 12 | (st.textureBound ? 1u : 0u) << 14 | 1u << 15;
        key.bits |= bits << (16 * s);
    }
    DWORD func = alphaFunc >= D3DCMP_NEVER && alphaFunc <= D3DCMP_ALWAYS ? alphaFunc : D3DCMP_ALWAYS;
    key.bits |= static_cast<std::uint64_t>(func) << 32;
    return key;
}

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

SGlProgram* CGlShaderCache::Get(SStageKey key) {
    auto found = m_programs.find(key.bits);
    if (found != m_programs.end()) return &found->second;

    if (!m_vertexShader) {
        m_vertexShader = InrCompile(GL_VERTEX_SHADER, kVertexSource);
        if (!m_vertexShader) return nullptr;
    }
    std::string fragment = FragmentSource(key);
    GLuint fs = InrCompile(GL_FRAGMENT_SHADER, fragment.c_str());
    if (!fs) return nullptr;
    GLuint program = gl.CreateProgram();
    gl.AttachShader(program, m_vertexShader);
    gl.AttachShader(program, fs);
    gl.LinkProgram(program);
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
    entry.viewportLoc = gl.GetUniformLocation(program, "uViewport");
    entry.alphaRefLoc = gl.GetUniformLocation(program, "uAlphaRef");
    // The sampler units are fixed per program, so set them once here; the caller rebinds its program.
    GLint previous = 0;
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

void CGlShaderCache::Release() {
    for (auto& [bits, entry] : m_programs)
        gl.DeleteProgram(entry.program);
    if (m_vertexShader) gl.DeleteShader(m_vertexShader);
    Abandon();
}

void CGlShaderCache::Abandon() {
    m_programs.clear();
    m_vertexShader = 0;
}

}  // namespace Platform::Gfx
