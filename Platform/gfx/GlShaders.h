// The fixed-function pipeline as OpenGL programs: one program per state key (vertex kind, lighting,
// fog, shading, texture-stage operations, alpha test), compiled when a draw first needs it and
// kept, so the device and the first frame compile only what they draw with. Internal to Platform/gfx.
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

// The vertex side of a draw. transformed: D3DFVF_XYZ vertices through WORLD, VIEW and PROJECTION
// (else pre-transformed pixels). lighting, fog and the vertex's normal and colour count only for
// transformed vertices.
struct SVertexSetup {
    bool transformed = false;
    bool lighting = false;
    bool fog = false;
    bool flat = false;
    bool hasDiffuse = true;
    bool hasNormal = false;
};

// alphaFunc is D3DCMP_ALWAYS when the alpha test is off.
SStageKey MakeKey(const SStageSetup (&stages)[kStages], DWORD alphaFunc, const SVertexSetup& vertex = {});

// The key of a program that gives a draw the same bytes as key's with the vertex colour taken as
// exactly white (white: every vertex is), and without the alpha test (alphaPasses: every fragment
// passes it).
SStageKey EquivalentKey(SStageKey key, bool white, bool alphaPasses);
// Whether a program of key samples the texture of stage.
bool KeySamples(SStageKey key, UINT stage);
// Whether a program of key writes alpha exactly 1 for every fragment, given which of its inputs are
// exactly 1: the vertex colour's alpha, and each stage's texture alpha wherever the draw samples it.
bool KeyGivesOpaqueAlpha(SStageKey key, bool diffuseOpaque, const bool (&textureOpaque)[kStages]);

struct SGlProgram {
    GLuint program = 0;
    bool transformed = false;
    GLint viewportLoc = -1;
    GLint alphaRefLoc = -1;
    // Transformed programs only.
    GLint worldViewLoc = -1, projectionLoc = -1, normalMatrixLoc = -1;
    GLint lightDirLoc = -1, lightDiffuseLoc = -1, lightAmbientLoc = -1;
    GLint materialDiffuseLoc = -1, materialAmbientLoc = -1, materialEmissiveLoc = -1, ambientLoc = -1;
    GLint fogLoc = -1, fogColorLoc = -1;
    // Uniform values last given to this program.
    std::uint64_t viewportStamp = ~0ull;
    std::uint64_t fixedStamp = ~0ull;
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
    // Programs linked since the cache was made: a steady frame adds none.
    std::uint64_t Compiled() const { return m_compiled; }

private:
    GLuint InrCompile(GLenum type, const char* source);
    GLuint InrVertexShader(std::uint64_t vertexBits);

    std::unordered_map<std::uint64_t, GLuint> m_vertexShaders;
    std::unordered_map<std::uint64_t, SGlProgram> m_programs;
    std::uint64_t m_compiled = 0;
};

}  // namespace Platform::Gfx
