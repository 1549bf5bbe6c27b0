// The fixed-function texture stages as OpenGL programs: one program per combination of stage
// operations, compiled when a draw first needs it, so the device and the first frame compile only
// what they draw with. Internal to Platform/gfx.
#pragma once

#include <GL/glcorearb.h>

#include <cstdint>
#include <unordered_map>

#include "Platform/gfx/D3D9.h"

namespace Platform::Gfx {

constexpr UINT kStages = 2;

// What a program depends on; build it with MakeKey.
struct SStageKey {
    std::uint64_t bits = 0;
    bool operator==(const SStageKey&) const = default;
};

struct SStageSetup {
    DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
    bool textureBound;
};

// alphaFunc is D3DCMP_ALWAYS when the alpha test is off.
SStageKey MakeKey(const SStageSetup (&stages)[kStages], DWORD alphaFunc);

struct SGlProgram {
    GLuint program = 0;
    GLint viewportLoc = -1;
    GLint alphaRefLoc = -1;
    // Uniform values last given to this program.
    std::uint64_t viewportStamp = ~0ull;
    float alphaRef = -1.0f;
};

class CGlShaderCache {
public:
    // Device thread with the context current. Null after a compile failure (logged to stderr).
    SGlProgram* Get(SStageKey key);
    // Deletes every program; the context must be current.
    void Release();
    // Forgets the programs of a context that is going away.
    void Abandon();
    // Programs compiled since the cache was made (a release does not count back).
    unsigned long long CompiledPrograms() const { return m_compiled; }

private:
    GLuint InrCompile(GLenum type, const char* source);

    GLuint m_vertexShader = 0;
    std::unordered_map<std::uint64_t, SGlProgram> m_programs;
    unsigned long long m_compiled = 0;
};

}  // namespace Platform::Gfx
